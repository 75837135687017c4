/*
 * Checks the rules for account file names and writes, the form encoder and the minidump reader
 * against fixed inputs. The name, Base64 and encoding tests only compare text, while the write
 * test works in a real temporary folder. The minidump test builds its images in memory through
 * DumpImage, then damages one field at a time and expects the reader to answer false.
 */
#include "NetworkTestSupport.h"

#include <AccountFiles.h>
#include <MinidumpReader.h>
#include <RequestBody.h>

#include <gtest/gtest.h>

using namespace TazuTest;
using Tazu::AccountFiles;

TEST (AccountFiles, Base64DecodesUpToTheFirstForeignCharacter)
{
    const std::pair<const char*, std::string> cases[] = {
        { "QQ==", "A" }, // "=" after two characters: the one byte they carry
        { "QUJD", "ABC" }, // four characters, three bytes
        { "QUJDRA", "ABCD" }, // leftover bits dropped
        { "QU JD", "A" }, // stops at the space
        { "", "" },
        { "+/+/", "\xfb\xff\xbf" },
        { "-_-_", "" }, // the URL-safe alphabet is not Base64 here
    };
    for (auto& [text, bytes] : cases)
        EXPECT_EQ (toStd (AccountFiles::decodeBase64Prefix (text)), bytes) << text;
}

TEST (AccountFiles, MemberNamesBecomeFileNames)
{
    // "credentials_dorvo_json" keeps its first underscore, yet "a_json_json" loses both, so the
    // rule is not simply "the last underscore becomes a dot". A name without an underscore gives
    // an empty file name.
    const std::pair<const char*, const char*> cases[] = {
        { "credentials_dorvo_json", "credentials_dorvo.json" },
        { "avatar_png", "avatar.png" },
        { "a_json_json", "a.json.json" },
        { "nounderscore", "" },
        { "trailing_", "trailing." },
    };
    for (auto& [member, file] : cases)
        EXPECT_EQ (AccountFiles::fileNameForMember (member), file) << member;
}

TEST (AccountFiles, RepliesMayWriteOnlyPlainAccountFiles)
{
    // An ordinary looking extension is not enough: a second dot, a leading dot, a path or drive
    // separator, a control character and some reserved names each lead to refusal.
    // "cookies_dorvo.json" is refused although "credentials_dorvo.json" passes.
    const std::pair<const char*, bool> cases[] = {
        { "credentials_dorvo.json", true },
        { "avatar.png", true },
        { "banner.webp", false },
        { "a.json.json", false },
        { "settings.json", false },
        { "SETTINGS.JSON", false },
        { "lastKnownState.json", false },
        { "cookies_dorvo.json", false },
        { "x/y.json", false },
        { "..\\y.json", false },
        { "c:y.json", false },
        { "...", false },
        { ".hidden.json", false },
        { "run.sh", false },
        { "noext", false },
        { "", false },
        { "tab\t.json", false },
    };
    for (auto& [name, allowed] : cases)
        EXPECT_EQ (AccountFiles::mayReplyWrite (name, "dorvo"), allowed) << name;
}

TEST (AccountFiles, PrivateWritesReplaceWholeAndStayPrivate)
{
    TempFolder folder;
    auto target = folder / "credentials_dorvo.json";
    target.replaceWithText ("old content that is longer");
    // The new text is shorter than the old, so a write in place that did not truncate would leave
    // a tail. The count of one child below shows that no temporary file stays behind.
    ASSERT_TRUE (AccountFiles::writePrivate (target, juce::String ("new")));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A folder that cannot be written keeps the old file.
    auto locked = folder / "locked";
    locked.createDirectory();
    auto inside = locked.getChildFile ("a.json");
    inside.replaceWithText ("kept");
    locked.setReadOnly (true);
    // A read-only folder does not stop every account or platform from creating files in it, so a
    // probe decides whether the failure can be provoked at all.
    if (! locked.getChildFile ("probe").create().wasOk())
    {
        EXPECT_FALSE (AccountFiles::writePrivate (inside, juce::String ("lost")));
        EXPECT_EQ (inside.loadFileAsString(), "kept");
    }
    // Entries of a read-only folder cannot be removed on POSIX systems, so the folder must be
    // writable again before clean-up.
    locked.setReadOnly (false);
}

TEST (RequestBody, EscapingAndFormEncoding)
{
    EXPECT_EQ (Tazu::RequestBody::escape ("a b+c&d=e/f~g_h-i.j"), "a%20b%2Bc%26d%3De%2Ff~g_h-i.j");
    EXPECT_EQ (Tazu::RequestBody::escape (juce::String::fromUTF8 ("\xc3\xa9")), "%C3%A9");
    // An empty value leaves the bare name, "b" and not "b=", and a space becomes %20, not "+".
    EXPECT_EQ (Tazu::RequestBody::formEncode ({ "a", "b", "c" }, { "1", "", "x y" }), "a=1&b&c=x%20y");
}

namespace
{
/** A minimal dump image: header, a directory and whatever the streams hold. */
struct DumpImage
{
    juce::MemoryBlock bytes;

    void put32 (size_t offset, juce::uint32 v)
    {
        // Growing fills with zeros, so fields that are never set read as 0. The bytes are stored
        // lowest first, whatever the host's byte order.
        if (bytes.getSize() < offset + 4)
            bytes.setSize (offset + 4, true);
        for (int i = 0; i < 4; ++i)
            bytes[offset + (size_t) i] = (char) (v >> (8 * i));
    }

    static DumpImage withModules (std::vector<std::pair<juce::uint32, juce::uint32>> versions, juce::uint32 streamType = 4)
    {
        DumpImage d;
        d.put32 (0, 0x504D444D);
        d.put32 (8, 1);
        d.put32 (12, 32);
        d.put32 (32, streamType);
        // The stream is a 4-byte count followed by records of 108 bytes: 112 bytes for one module.
        // The name shared by all records then starts at 48 + 108 = 156.
        d.put32 (36, (juce::uint32) (4 + 108 * versions.size()));
        d.put32 (40, 44);
        d.put32 (44, (juce::uint32) versions.size());
        const auto nameRva = (juce::uint32) (48 + 108 * versions.size());
        for (size_t i = 0; i < versions.size(); ++i)
        {
            const auto rec = 48 + 108 * i;
            d.put32 (rec + 20, nameRva);
            d.put32 (rec + 32, versions[i].first);
            d.put32 (rec + 36, versions[i].second);
            d.put32 (rec + 104, 0);
        }
        // The length counts bytes, so 2 stands for one UTF-16 unit; the next four bytes hold "A"
        // and its terminator.
        d.put32 (nameRva, 2);
        d.put32 (nameRva + 4, 0x41);
        return d;
    }
};
} // namespace

TEST (MinidumpReader, SelectsDumpsByModuleVersion)
{
    // Each word packs two 16-bit parts, the higher first: 3 and 1, then 8 and 0, which is version
    // 3.1.8.0.
    const auto v318 = std::make_pair ((3u << 16) | 1u, 8u << 16);
    const auto v999 = std::make_pair ((9u << 16) | 9u, 9u << 16);

    EXPECT_TRUE (Tazu::MinidumpReader::carriesVersion (DumpImage::withModules ({ v318 }).bytes, "3.1.8"));
    EXPECT_TRUE (Tazu::MinidumpReader::carriesVersion (DumpImage::withModules ({ v999, v318 }).bytes, "3.1.8"));
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (DumpImage::withModules ({ v999 }).bytes, "3.1.8"));
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (DumpImage::withModules ({ v318 }, 6).bytes, "3.1.8"));

    auto shortImage = DumpImage::withModules ({ v318 });
    // One byte less than the 32-byte header.
    shortImage.bytes.setSize (31);
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (shortImage.bytes, "3.1.8"));

    auto badSignature = DumpImage::withModules ({ v318 });
    badSignature.put32 (0, 0x504D444E);
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (badSignature.bytes, "3.1.8"));

    auto hugeCount = DumpImage::withModules ({ v318 });
    // The first record is intact and still matches, so a reader that walked the list until the
    // data ran out would wrongly answer true.
    hugeCount.put32 (44, 0x7fffffff);
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (hugeCount.bytes, "3.1.8"));

    auto badDirectory = DumpImage::withModules ({ v318 });
    badDirectory.put32 (12, 0xfffffff0);
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (badDirectory.bytes, "3.1.8"));

    auto badName = DumpImage::withModules ({ v318 });
    badName.put32 (48 + 20, 0xffffff00);
    EXPECT_FALSE (Tazu::MinidumpReader::carriesVersion (badName.bytes, "3.1.8"));
}
