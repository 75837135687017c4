/*
 * Covers the way from a product's file list to paths on disk. readFileList turns JSON into
 * entries, or into null when a number cannot be used, and the names in it begin with placeholders
 * such as $tmp$. replacePlaceholders merely substitutes the folder, while resolveListedPath also
 * refuses names that leave that folder or reach the application's data folder, answering with an
 * empty juce::File and an error in the log. ResolvedListedPaths keeps such answers, and
 * resolveListedPath uses them while a Scope is alive.
 */
#include <LogWatch.h>

#include <FileListReader.h>
#include <JsonText.h>
#include <Placeholders.h>
#include <TestEnvironment.h>
#include <TestSystem.h>
#include <platform/KnownFolders.h>

#include <gtest/gtest.h>

TEST (Placeholders, ReplaceKeepsItsRulesForTrustedPaths)
{
    const PlaceholderMap tmpOnly { { "$tmp$", "/home/u/tmp" } };
    EXPECT_EQ (replacePlaceholders (tmpOnly, "$tmp$/Setup.exe"), "/home/u/tmp/Setup.exe");
    EXPECT_EQ (replacePlaceholders (tmpOnly, "/plain/path"), "/plain/path");
    // An unknown placeholder empties the whole result, so that no path with an unreplaced part
    // gets through.
    EXPECT_EQ (replacePlaceholders (tmpOnly, "$welko$/a.wks"), "");
    // Substitution works anywhere in the text and needs no separator, which is why listed names go
    // through the stricter resolveListedPath.
    EXPECT_EQ (replacePlaceholders (tmpOnly, "a$tmp$"), "a/home/u/tmp");
}

// An installer is a name under $tmp$ that ends in .exe. The ending ignores case, the placeholder
// does not, and the same file name under another placeholder does not count.
TEST (Placeholders, InstallerPaths)
{
    EXPECT_TRUE (isInstallerPath ("$tmp$/Setup.EXE"));
    EXPECT_TRUE (isInstallerPath ("$tmp$/Setup.exe"));
    EXPECT_FALSE (isInstallerPath ("$TMP$/Setup.exe"));
    EXPECT_FALSE (isInstallerPath ("$tmp$/Setup.exe.txt"));
    EXPECT_FALSE (isInstallerPath ("$welko$/Setup.exe"));
}

TEST (Placeholders, ListedPathsMustStayInsideTheirFolder)
{
    // The folders as this system spells them (a drive in front on Windows).
    const auto native = [] (const char* path)
    { return juce::File (path).getFullPathName(); };
    // "$empty$" is a known placeholder without a folder. It must be refused like an unknown one,
    // or "$empty$/a" would turn into "/a".
    const PlaceholderMap map { { "$welko$", native ("/data/Welko library") }, { "$tmp$", native ("/tmp/t") }, { "$empty$", "" } };

    // Refusal goes by the form of the name as well as by where it leads: "$welko$/./a" would stay
    // inside its folder and is still refused. Backslashes count as separators, and the bare
    // folder, with or without a slash, is no valid target. A "~" after the placeholder is an
    // ordinary folder name and does not lead to the home folder.
    const struct
    {
        const char* name;
        const char* expected; // "" = refused
    } cases[] = {
        { "$welko$/Presets/Foo.wks", "/data/Welko library/Presets/Foo.wks" },
        { "$welko$/Presets/", "/data/Welko library/Presets" },
        { "$welko$/./a", "" },
        { "$tmp$/Setup.exe", "/tmp/t/Setup.exe" },
        { "$welko$/~/x", "/data/Welko library/~/x" },
        { "$welko$/../etc/passwd", "" },
        { "$welko$/a/../../x", "" },
        { "$welko$/a\\..\\x", "" },
        { "$welko$/C:/x", "" },
        { "$welko$", "" },
        { "$welko$/", "" },
        { "$welko$Presets/a", "" },
        { "$welko$//a", "" },
        { "$unknown$/a", "" },
        { "$empty$/a", "" },
        { "/etc/passwd", "" },
        { "Presets/a", "" },
        { "", "" },
        { "$welko$/a\nb", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LogWatch log;
        const auto result = resolveListedPath (map, c.name);
        // A refused name gives an empty juce::File, whose full path name is an empty string.
        EXPECT_EQ (result.getFullPathName(), *c.expected != 0 ? native (c.expected) : juce::String());
        // Exactly one error line for a refusal and none for an accepted name.
        EXPECT_EQ (log.lines (Tazu::ERR).size(), juce::String (c.expected).isEmpty() ? 1 : 0);
    }
}

TEST (Placeholders, ListedPathsNeverReachTheProgramsOwnFiles)
{
    // Placeholders whose folders hold the application data folder, as a "$app$" mapped
    // onto its parent or a library folder chosen above it would.
    const auto own = Tazu::KnownFolders::applicationDataFolder();
    // "$app$" lies one level above the data folder and "$welko$" two levels above it, so plain
    // names without any ".." can reach it.
    const PlaceholderMap map { { "$app$", own.getParentDirectory().getFullPathName() },
                               { "$welko$", own.getParentDirectory().getParentDirectory().getFullPathName() } };
    const auto ownName = own.getFileName(), parentName = own.getParentDirectory().getFileName();

    // The data folder itself is refused, with or without a slash, as is everything listed below
    // it. So is "$welko$/" plus the parent's name, a folder that merely contains the data folder.
    const juce::String refused[] = { "$app$/" + ownName,
                                     "$app$/" + ownName + "/",
                                     "$app$/" + ownName + "/settings.json",
                                     "$app$/" + ownName + "/lastKnownState.json",
                                     "$app$/" + ownName + "/cookies_dorvo.json",
                                     "$app$/" + ownName + "/credentials_dorvo.json",
                                     "$app$/" + ownName + "/avatar.png",
                                     "$app$/" + ownName + "/cache/products/1101.json",
                                     "$app$/" + ownName + "/cache/images/logo.png",
                                     "$app$/" + ownName + "/log/20260101T000000.000.txt",
                                     "$app$/" + ownName + "/crashes/x.dmp",
                                     "$welko$/" + parentName,
                                     "$welko$/" + parentName + "/" + ownName + "/settings.json" };
    for (const auto& name : refused)
    {
        LogWatch log;
        EXPECT_EQ (resolveListedPath (map, name), juce::File()) << name;
        // Looks for the reason in the log, so that a refusal under some other rule does not count
        // as a pass.
        EXPECT_TRUE (log.contains ("the application's own files", Tazu::ERR)) << name;
    }

    EXPECT_EQ (resolveListedPath (map, "$app$/Shared/news.txt"), own.getParentDirectory().getChildFile ("Shared/news.txt"));
    // The name only begins like the data folder's, with a "2" added, so the comparison must be by
    // whole folder names and not by the leading text.
    EXPECT_EQ (resolveListedPath (map, "$app$/" + ownName + "2/x"), own.getParentDirectory().getChildFile (ownName + "2/x"));

    // A link inside a placeholder's folder that leads into the data folder.
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << "the names were checked, a link into the data folder not: " << TazuTest::withoutSymbolicLinks;
    TazuTest::TempFolder temp;
    // The data folder has to exist for the link to lead somewhere.
    ASSERT_TRUE (own.createDirectory());
    ASSERT_TRUE (TazuTest::makeSymbolicLink (own, temp / "link"));
    const PlaceholderMap linked { { "$welko$", temp.get().getFullPathName() } };
    // By its text this path stays inside the temporary folder; only following the link shows that
    // it ends in the data folder. The next name takes no link and is accepted.
    EXPECT_EQ (resolveListedPath (linked, "$welko$/link/settings.json"), juce::File());
    EXPECT_EQ (resolveListedPath (linked, "$welko$/other/settings.json"), temp / "other/settings.json");
}

TEST (Placeholders, ResolvedNamesAnswerWhileInScopeAndAreResolvedAfreshOnRequest)
{
    const auto own = Tazu::KnownFolders::applicationDataFolder();
    ASSERT_TRUE (own.createDirectory());
    TazuTest::TempFolder temp;
    const PlaceholderMap map { { "$welko$", temp.get().getFullPathName() } };
    const PlaceholderMap otherMap { { "$welko$", (temp / "elsewhere").getFullPathName() } };
    // The first name goes through "link", which does not exist yet, so it resolves normally until
    // the link is made further down.
    const juce::String plain = "$welko$/link/a.wks", refused = "$welko$/../x";

    ResolvedListedPaths paths;
    {
        LogWatch log;
        paths.resolve (map, { plain, refused, plain });
        EXPECT_EQ (log.countContaining ("Refusing listed path", Tazu::ERR), 1); // once, when resolved
    }
    // Null means that the name is not held for this map. A refused name is held too, with an empty
    // file as its answer, so callers must tell the two apart.
    ASSERT_NE (paths.find (map, plain), nullptr);
    EXPECT_EQ (*paths.find (map, plain), temp / "link/a.wks");
    ASSERT_NE (paths.find (map, refused), nullptr);
    EXPECT_EQ (*paths.find (map, refused), juce::File());
    EXPECT_EQ (paths.find (otherMap, plain), nullptr); // another map is never answered
    EXPECT_EQ (paths.find (map, "$welko$/unknown"), nullptr);

    // "link" now leads into the data folder.
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << "the held names were checked, a link that appears later not: " << TazuTest::withoutSymbolicLinks;
    ASSERT_TRUE (TazuTest::makeSymbolicLink (own, temp / "link"));
    {
        // While this lives, resolveListedPath answers from the held paths when both the map and
        // the name match; anything else is resolved as usual.
        const ResolvedListedPaths::Scope scope (paths);
        LogWatch log;
        // Resolved now, this name would be refused because of the link. Getting the earlier path
        // shows that the held answer was used.
        EXPECT_EQ (resolveListedPath (map, plain), temp / "link/a.wks"); // as resolved before
        EXPECT_EQ (resolveListedPath (map, refused), juce::File());
        // The same name under another map must not get the held answer, which would place the file
        // in the wrong folder.
        EXPECT_EQ (resolveListedPath (otherMap, plain), temp / "elsewhere/link/a.wks");
        EXPECT_EQ (resolveListedPath (map, "$welko$/link/b.wks"), juce::File()); // not held: resolved now
        // The one line comes from b.wks. The held refusal was logged when it was resolved and is
        // not logged again.
        EXPECT_EQ (log.countContaining ("Refusing listed path", Tazu::ERR), 1);

        // Resolving again replaces the held answer, even within the scope.
        paths.resolve (map, { plain });
        EXPECT_EQ (resolveListedPath (map, plain), juce::File()); // resolved afresh, the link is seen
        ASSERT_NE (paths.find (map, plain), nullptr);
        EXPECT_EQ (*paths.find (map, plain), juce::File());
    }

    // Outside the scope every name is resolved on the spot.
    ASSERT_TRUE ((temp / "link").deleteFile());
    // The held answer for this name is an empty file by now, so getting the real path shows that
    // nothing held is used once the scope has ended.
    EXPECT_EQ (resolveListedPath (map, plain), temp / "link/a.wks");
    paths.clear();
    EXPECT_EQ (paths.find (map, plain), nullptr);
}

TEST (FileListReader, ReadsFilesUrlsAndTotals)
{
    // Five entries go in and three come out: the .NKSF file and the one under $nks_system$ are
    // left out. The entry without a name stays, with an empty one. The first size and checksum are
    // too large for a signed 32-bit integer.
    const auto list = product::readFileList (juce::JSON::parse (R"({
        "urls": {"3000000000": "https://x/big", "17abc": "https://x/17", "xyz": "https://x/zero", "17": "https://x/17b"},
        "files": [
            {"NAME": "$welko$/Presets/A.wks", "SIZE": 5000000000, "CRC32C": 3000000000, "MTIME": "2024-05-06T07:08:09Z"},
            {"NAME": "$welko$/Presets/Foo.NKSF", "SIZE": 1, "CRC32C": 1},
            {"NAME": "$welko$/$nks_system$/x", "SIZE": 1, "CRC32C": 1},
            {"NAME": "$welko$/Presets/B.fxp", "SIZE": 3, "CRC32C": 21474836480017, "MTIME": "not a date"},
            {"SIZE": 4}
        ],
        "total_length": 123
    })"));

    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->files.size(), 3u);
    EXPECT_EQ (list->files[0].name, "$welko$/Presets/A.wks");
    EXPECT_EQ (list->files[0].size, 5000000000);
    EXPECT_EQ (list->files[0].crc32c, 3000000000u);
    // JUCE counts months from 0, so 4 is May; the final false means the time is UTC.
    EXPECT_EQ (list->files[0].mtime, juce::Time (2024, 4, 6, 7, 8, 9, 0, false).toMilliseconds());
    EXPECT_EQ (list->files[1].name, "$welko$/Presets/B.fxp");
    // Only the low 32 bits are kept: 21474836480017 is 5000 times 4294967296 plus 17, which leaves
    // 17. That is also the key of one of the URLs.
    EXPECT_EQ (list->files[1].crc32c, (juce::uint32) (21474836480017ull & 0xffffffffu));
    // A date that is missing or cannot be read gives 0 and does not refuse the list.
    EXPECT_EQ (list->files[1].mtime, 0);
    EXPECT_EQ (list->files[2].name, "");
    EXPECT_EQ (list->totalLength, 123);

    // The keys are signed, so a lookup must cast the checksum in the same way: 3000000000 becomes
    // -1294967296.
    EXPECT_EQ (list->urls.at ((int) list->files[0].crc32c), "https://x/big");
    EXPECT_EQ (list->urls.at (17), "https://x/17b"); // the later member with the same number wins
    // A key without leading digits counts as 0.
    EXPECT_EQ (list->urls.at (0), "https://x/zero");
}

TEST (FileListReader, MarksTheInstallersOnceAsTheListIsRead)
{
    const auto list = product::readFileList (juce::JSON::parse (R"({"files": [
            {"NAME": "$tmp$/Welko Setup.EXE", "SIZE": 1, "CRC32C": 1},
            {"NAME": "$welko$/Setup.exe", "SIZE": 1, "CRC32C": 2},
            {"NAME": "$tmp$/readme.txt", "SIZE": 1, "CRC32C": 3},
            {"NAME": "$tmp$/setup.exe", "SIZE": 1, "CRC32C": 4}
        ]})"));

    ASSERT_NE (list, nullptr);
    // The flags are compared in list order, which ties each one to its file: only the first and
    // last are both under $tmp$ and end in .exe.
    std::vector<bool> installers;
    for (const auto& file : list->files)
        installers.push_back (file.installer);
    EXPECT_EQ (installers, (std::vector<bool> { true, false, false, true }));
}

// Null stands for "not a list", as with an error reply from the server, and differs from a list
// that merely lacks optional members.
TEST (FileListReader, OnlyAnObjectWithAFilesArrayIsAList)
{
    EXPECT_EQ (product::readFileList (juce::JSON::parse ("")), nullptr);
    EXPECT_EQ (product::readFileList (juce::JSON::parse ("[1]")), nullptr);
    EXPECT_EQ (product::readFileList (juce::JSON::parse (R"({"error":"Internal Server Error"})")), nullptr);
    EXPECT_EQ (product::readFileList (juce::JSON::parse (R"({"files":{}})")), nullptr);

    const auto withoutTotal = product::readFileList (juce::JSON::parse (R"({"files":[{"NAME":"$tmp$/a","SIZE":5}]})"));
    ASSERT_NE (withoutTotal, nullptr);
    EXPECT_EQ (withoutTotal->files.size(), 1u);
    // A missing total stays 0; it is not added up from the sizes, which would give 5 here.
    EXPECT_EQ (withoutTotal->totalLength, 0);
    EXPECT_TRUE (withoutTotal->urls.empty());
}

// The limit is 16 TiB inclusive: 17592186044416 passes and one more does not. A whole number
// written as 5.0 is fine, but a string is refused even if it holds digits.
TEST (FileListReader, AListWithAnUnusableSizeIsRefusedWhole)
{
    const struct
    {
        const char* size;
        bool accepted;
    } cases[] = {
        { "0", true },
        { "5", true },
        { "17592186044416", true }, // 16 TiB
        { "5.0", true },
        { "-1", false },
        { "2.5", false },
        { "\"12\"", false },
        { "null", false },
        { "true", false },
        { "{}", false },
        { "9223372036854775807", false },
        { "17592186044417", false },
        { "1e300", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        // Each value is tried as the size of the second file and as the total. In the first form
        // the other file is valid, so a null result shows that one bad entry refuses the whole
        // list.
        for (const auto& json : { juce::String (R"({"files":[{"NAME":"$tmp$/a","SIZE":1},{"NAME":"$tmp$/b","SIZE":)") + c.size + "}],\"total_length\":1}",
                                  juce::String (R"({"files":[{"NAME":"$tmp$/a","SIZE":1}],"total_length":)") + c.size + "}" })
        {
            LogWatch log;
            const auto list = product::readFileList (Tazu::parseJson (json));
            EXPECT_EQ (list != nullptr, c.accepted) << json;
            EXPECT_EQ (log.contains ("Refusing the file list", Tazu::ERR), ! c.accepted) << json;
        }
    }

    // A missing size is not a file list entry either.
    EXPECT_EQ (product::readFileList (Tazu::parseJson (R"({"files":[{"NAME":"$tmp$/a"}]})")), nullptr);
}

TEST (FileListReader, CrcAndSizeOutsideWhatTheyCanHoldRefuseTheList)
{
    // 2.67e28 was converted to a 64-bit integer (undefined behaviour); 1e400 read as 0.
    const struct
    {
        const char* crc;
        // The checksum expected after reading, or nullopt when the list must be refused.
        std::optional<juce::uint32> value;
    } cases[] = {
        { "123", 123u },
        { "4294967295", 0xffffffffu },
        { "4294967296", 0u },
        { "-1", 0xffffffffu },
        { "5.0", 5u },
        { "\"12\"", 12u },
        { "\"-9223372036854775808\"", 0u },
        { "\"99999999999999999999\"", std::nullopt }, // read as the largest int64 before
        { "\"-9223372036854775809\"", std::nullopt },
        { "2.67e28", std::nullopt },
        { "65542122222781014409", std::nullopt }, // found by the file-list fuzz target
        { "-9.3e18", std::nullopt },
        { "2.5", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.crc);
        LogWatch log;
        const auto list = product::readFileList (Tazu::parseJson (juce::String (R"({"files":[{"NAME":"$tmp$/a","SIZE":1,"CRC32C":)") + c.crc + "}]}"));
        // Stops the test on a mismatch, so the checksum below is only read when both the list and
        // an expected value exist.
        ASSERT_EQ (list != nullptr, c.value.has_value());
        EXPECT_EQ (log.contains ("Refusing the file list", Tazu::ERR), ! c.value.has_value());
        if (list != nullptr)
        {
            EXPECT_EQ (list->files.front().crc32c, *c.value);
        }
    }

    // 1e400 is more than a double can hold. It is tried once as a size, once as a total with no
    // files at all, and once as a checksum.
    for (const auto* json : { R"({"files":[{"NAME":"$tmp$/a","SIZE":1e400}]})", R"({"files":[],"total_length":1e400})", R"({"files":[{"NAME":"$tmp$/a","SIZE":1,"CRC32C":1e400}]})" })
    {
        SCOPED_TRACE (json);
        EXPECT_EQ (product::readFileList (Tazu::parseJson (json)), nullptr);
    }
}

// Reads digits up to the first other character and gives 0 when there are none, so "abc" and an
// empty text cannot be told apart from "0". The largest 32-bit value still comes through whole.
TEST (FileListReader, LeadingUnsigned)
{
    EXPECT_EQ (product::leadingUnsigned ("123abc"), 123u);
    EXPECT_EQ (product::leadingUnsigned ("abc"), 0u);
    EXPECT_EQ (product::leadingUnsigned ("4294967295"), 4294967295u);
    EXPECT_EQ (product::leadingUnsigned (""), 0u);
}
