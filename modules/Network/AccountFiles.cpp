/*
 * Decides which account files a sign-in reply may write, checks an avatar before it is stored, and
 * writes files so that a target is replaced whole or left alone. The base64 decoder stops quietly
 * at the first foreign character.
 */
#include "AccountFiles.h"

#include "ReplyLimits.h"

#include <platform/NewFile.h>

#include <cstring>
#include <filesystem>
#include <png.h>
#include <vector>

namespace Tazu
{

juce::String AccountFiles::fileNameForMember (const juce::String& memberName)
{
    const auto underscore = memberName.lastIndexOfChar ('_');
    if (underscore < 0)
        return {};
    const auto extension = memberName.substring (underscore + 1);
    return memberName.replace ("_" + extension, "." + extension);
}

bool AccountFiles::mayReplyWrite (const juce::String& fileName, const juce::String& appId)
{
    // Whole names are compared, so a name with a path in it never matches.
    return fileName == "credentials_" + appId + ".json" || fileName == "avatar.png";
}

juce::String AccountFiles::avatarProblem (const juce::MemoryBlock& bytes)
{
    if ((juce::int64) bytes.getSize() > ReplyLimits::avatar)
        return "larger than " + juce::String (ReplyLimits::avatar) + " bytes";

    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, bytes.getData(), bytes.getSize()) == 0)
        return "not a PNG picture";

    constexpr png_uint_32 maxSide = 2048;
    // Checked from the header alone, before the pixel buffer is made: at 4 bytes a pixel, 2048 x
    // 2048 needs 16 MiB at most.
    if (png.width == 0 || png.height == 0 || png.width > maxSide || png.height > maxSide)
    {
        png_image_free (&png);
        return "a picture of " + juce::String ((juce::int64) png.width) + " x " + juce::String ((juce::int64) png.height) + " pixels";
    }

    // Decoding the whole picture finds damaged data after the header too.
    png.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, which must therefore be set first.
    std::vector<png_byte> pixels ((size_t) PNG_IMAGE_SIZE (png));
    if (png_image_finish_read (&png, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return "a damaged PNG picture";
    }
    return {};
}

bool AccountFiles::writePrivate (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    // In the target's own folder, so the rename below stays on one volume and needs no copy.
    const auto temp = folder.getNonexistentChildFile ("." + target.getFileName(), ".part", false);

    bool ok = writeNewPrivateFile (temp, data, size);
    if (ok)
    {
        // Replaces an existing target on every system (MoveFileExW on Windows).
        std::error_code error;
        std::filesystem::rename (std::filesystem::u8path (temp.getFullPathName().toRawUTF8()),
                                 std::filesystem::u8path (target.getFullPathName().toRawUTF8()),
                                 error);
        ok = ! error;
    }
    // Covers a failed write as well as a failed rename, so no partial file stays behind.
    if (! ok)
        temp.deleteFile();
    return ok;
}

bool AccountFiles::writePrivate (const juce::File& target, const juce::String& text)
{
    return writePrivate (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock AccountFiles::decodeBase64Prefix (const juce::String& text)
{
    // Sized once for the whole text: growing byte by byte copies the block every time.
    juce::MemoryBlock out ((size_t) text.length() * 3 / 4 + 3);
    auto* bytes = static_cast<char*> (out.getData());
    size_t used = 0;
    juce::uint32 bits = 0;
    int bitCount = 0;

    for (auto c : text)
    {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = (int) (c - 'A');
        else if (c >= 'a' && c <= 'z')
            v = (int) (c - 'a') + 26;
        else if (c >= '0' && c <= '9')
            v = (int) (c - '0') + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            break;

        // Only the low bitCount bits still count; older ones shift out at the top. "TWE=" gives
        // 19, 22 and 4: after two characters the byte 0x4D leaves 4 bits, after the third 0x61
        // leaves 2, and "=" ends the loop with "Ma".
        bits = (bits << 6) | (juce::uint32) v;
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            bytes[used++] = (char) ((bits >> bitCount) & 0xff);
        }
    }
    out.setSize (used);
    return out;
}

} // namespace Tazu
