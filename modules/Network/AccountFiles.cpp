#include "AccountFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (fileName.isEmpty() || fileName.startsWithChar ('.') || fileName.containsAnyOf ("/\\:")
        || fileName.containsOnly ("."))
        return false;

    for (auto c : fileName)
        if (c < 32 || c == 127)
            return false;

    const auto extension = fileName.fromLastOccurrenceOf (".", false, false);
    static const juce::StringArray allowed { "json", "png", "jpg", "jpeg", "gif", "webp" };
    if (! allowed.contains (extension) || ! fileName.containsChar ('.'))
        return false;

    const juce::StringArray reserved { "settings.json", "lastKnownState.json", "cookies_" + appId + ".json" };
    for (auto& r : reserved)
        if (fileName.equalsIgnoreCase (r))
            return false;
    return true;
}

bool AccountFiles::writePrivate (const juce::File& target, const void* data, size_t size)
{
    const auto folder = target.getParentDirectory();
    const auto temp = folder.getNonexistentChildFile ("." + target.getFileName(), ".part", false);

    const int fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    bool ok = true;
    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (ok && written < size)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += (size_t) n;
    }
    ok = ::fsync (fd) == 0 && ok;
    ok = ::close (fd) == 0 && ok;

    if (ok)
        ok = ::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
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
    juce::MemoryBlock out;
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

        bits = (bits << 6) | (juce::uint32) v;
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            const auto byte = (char) ((bits >> bitCount) & 0xff);
            out.append (&byte, 1);
        }
    }
    return out;
}

} // namespace Tazu
