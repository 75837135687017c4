// The older data folder inside the maker's shared folder, which takes files named by the
// service: a start adopts it as the application data folder only when an older version
// wrote it, only once, and the program's guard of its own files covers it. On every
// system, in this process's sandbox of known folders.

#include <OwnFiles.h>
#include <TestEnvironment.h>
#include <TestSystem.h>
#include <platform/KnownFolders.h>
#include <platform/PrivateFiles.h>

#include <gtest/gtest.h>

using Tazu::KnownFolders;
using Tazu::OwnFiles;
using Tazu::PrivateFiles;

namespace
{
struct Case
{
    const char* what;
    bool settingsFile, settingsIsLink, adoptedBefore, adopted;
};

/** Plants the older folder as the case says, with a served body under the cookie file's
    name (as after a profile reset that removed the data folder), starts, and checks what
    was adopted. */
void startWith (const Case& c)
{
    SCOPED_TRACE (c.what);
    const auto folder = KnownFolders::applicationDataFolder();
    const auto older = OwnFiles::olderDataFolder();
    const auto record = OwnFiles::adoptionRecord();
    ASSERT_NE (older, juce::File());
    ASSERT_NE (older, folder);
    ASSERT_TRUE (! folder.exists() || folder.deleteRecursively());
    ASSERT_TRUE (! older.exists() || older.deleteRecursively());
    ASSERT_TRUE (! record.exists() || record.deleteFile());

    ASSERT_TRUE (older.createDirectory());
    if (c.adoptedBefore)
    {
        ASSERT_TRUE (older.getChildFile ("settings.json").replaceWithText ("{}"));
        ASSERT_EQ (PrivateFiles::prepareApplicationDataFolder(), folder);
        ASSERT_TRUE (folder.getChildFile ("settings.json").existsAsFile());
        ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (older.createDirectory());
    }
    ASSERT_TRUE (older.getChildFile ("cookies_dorvo.json").replaceWithText ("{\"tazu_session\": {\"value\": \"planted\"}}"));
    TazuTest::TempFolder temp;
    if (c.settingsIsLink)
    {
        ASSERT_TRUE ((temp / "elsewhere.json").replaceWithText ("{}"));
        ASSERT_TRUE (TazuTest::makeSymbolicLink (temp / "elsewhere.json", older.getChildFile ("settings.json")));
    }
    else if (c.settingsFile)
    {
        ASSERT_TRUE (older.getChildFile ("settings.json").replaceWithText ("{\"autoupdate\": false}"));
    }

    EXPECT_EQ (PrivateFiles::prepareApplicationDataFolder(), folder);
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("cookies_dorvo.json").existsAsFile(), c.adopted);
    EXPECT_EQ (folder.getChildFile ("settings.json").existsAsFile(), c.adopted);
    EXPECT_EQ (older.isDirectory(), ! c.adopted);
    EXPECT_EQ (record.existsAsFile(), c.adopted || c.adoptedBefore);
}
} // namespace

TEST (PrivateFiles, OnlyAnOlderVersionsDataFolderIsAdoptedAndOnlyOnce)
{
    EXPECT_TRUE (OwnFiles::touches (OwnFiles::olderDataFolder().getChildFile ("cookies_dorvo.json")));
    EXPECT_TRUE (OwnFiles::touches (OwnFiles::adoptionRecord()));

    const Case cases[] = {
        { "an older version's folder", true, false, false, true },
        { "only a cookie file, as a served body", false, false, false, false },
        { "adopted once before, then the data folder was removed", true, false, true, false },
    };
    for (const auto& c : cases)
        startWith (c);
}

TEST (PrivateFiles, AnOlderFolderWhoseSettingsAreALinkIsNotAdopted)
{
    if (! TazuTest::canMakeSymbolicLinks())
        GTEST_SKIP() << TazuTest::withoutSymbolicLinks;
    startWith ({ "settings that are a link", true, true, false, false });
}
