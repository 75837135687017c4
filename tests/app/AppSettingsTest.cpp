/*
 * Checks how the typed setting keys and the JSON settings file work together: defaults when
 * nothing is stored, saving on each write, and lower-case paths for the family markers. Each test
 * that touches the file starts without one, since the fixture deletes the data folder. The write
 * test reads back through a second JsonFile, so its results come from the disk and not from the
 * first object's memory.
 */
#include "AppTestSupport.h"

#include <SettingsKeys.h>
#include <platform/KnownFolders.h>

using namespace Tazu::Settings;

namespace
{
// Adds nothing to the base fixture; it only gives these tests their own suite name.
class AppSettingsTest : public AppTest::Fixture
{
};
} // namespace

TEST_F (AppSettingsTest, AFirstRunReadsTheDefaults)
{
    Tazu::JsonFile settings (dataFile ("settings.json"));

    for (auto& key : { formatVst2, formatVst3, formatAax, formatAu, confirmDestructive, notifications, autoUpdate })
        EXPECT_TRUE (read (settings, key)) << key.path;
    EXPECT_FALSE (read (settings, movedUserContent));
    EXPECT_FALSE (read (settings, renameMarker ("Welko")));
    EXPECT_EQ (read (settings, eulaVersion), 0);
    EXPECT_EQ (read (settings, lastCrashUpload), 0);
    EXPECT_EQ (read (settings, windowPos), "");
    EXPECT_EQ (read (settings, selectedFamily), "");
    EXPECT_EQ (read (settings, userPath), (Tazu::KnownFolders::commonDocuments().getFullPathName() + "/Tazu/User Content"));
    EXPECT_EQ (read (settings, vst2Path), Tazu::KnownFolders::programFiles().getChildFile ("VSTPlugins").getFullPathName());
    EXPECT_FALSE (dataFile ("settings.json").exists()); // reading writes nothing
}

TEST_F (AppSettingsTest, EveryWriteSavesTheWholeFileWithTheKeysType)
{
    Tazu::JsonFile settings (dataFile ("settings.json"));
    write (settings, formatVst3, false);
    // A negative number here and one beyond 32 bits below show that neither sign nor size is lost.
    write (settings, eulaVersion, -123456);
    write (settings, lastCrashUpload, (juce::int64) 1700000000123LL);
    write (settings, userPath, "/data/User Content");
    write (settings, mergeMarker ("FARNHOLT"), true);

    Tazu::JsonFile reread (dataFile ("settings.json"));
    EXPECT_FALSE (read (reread, formatVst3));
    EXPECT_TRUE (read (reread, formatVst2));
    EXPECT_EQ (read (reread, eulaVersion), -123456);
    EXPECT_EQ (read (reread, lastCrashUpload), 1700000000123LL);
    EXPECT_EQ (read (reread, userPath), "/data/User Content");
    // Written as FARNHOLT and read as farnholt: both spellings lead to /merge/farnholt.
    EXPECT_TRUE (read (reread, mergeMarker ("farnholt")));

    const auto text = dataFile ("settings.json").loadFileAsString();
    // The group holds vst3 alone, so the formats that were merely read or left at their defaults
    // are not stored.
    EXPECT_TRUE (text.contains ("\"formats\": {\r\n    \"vst3\": false\r\n  }"));
    EXPECT_TRUE (text.contains ("\"eula_version\": -123456,"));
    EXPECT_TRUE (text.contains ("\"lastCrashUpload\": 1700000000123,"));
    EXPECT_TRUE (text.contains ("\"merge\": {\r\n    \"farnholt\": true\r\n  }"));
}

TEST_F (AppSettingsTest, MarkerPathsUseTheLowerCaseFamilyKey)
{
    EXPECT_EQ (renameMarker ("Welko").path, "/rename/welko");
    EXPECT_EQ (renameTrancegateMarker ("Welko").path, "/rename_tg/welko");
    EXPECT_EQ (mergeMarker ("Welko").path, "/merge/welko");
}
