/*
 * Checks moveUserContent, which copies files from subfolders with 32-character names up into the
 * data folder, keeping their path below the subfolder. Each test lays out sources and destinations
 * with chosen modification times, runs the move once, then looks at the resulting texts and at the
 * log entries.
 */
#include "AppTestSupport.h"

#include <UserContentMove.h>

namespace
{
class UserContentMoveTest : public AppTest::Fixture
{
protected:
    // create() also makes missing parent folders. The time is set last, because writing the text
    // would replace it with the current time.
    static juce::File put (const juce::String& relative, const juce::String& text, juce::Time modified)
    {
        auto f = dataFile (relative);
        EXPECT_TRUE (f.create().wasOk());
        EXPECT_TRUE (f.replaceWithText (text));
        EXPECT_TRUE (f.setLastModificationTime (modified));
        return f;
    }

    // Matches the beginning of an entry only, so whatever follows the given text may vary.
    static bool logged (const juce::String& start, int level)
    {
        for (auto& e : Tazu::Logging::getInstance()->getEntries())
            if (e.text.startsWith (start) && (int) e.level == level)
                return true;
        return false;
    }
};
} // namespace

TEST_F (UserContentMoveTest, CopiesFilesOf32CharacterFoldersUnlessTheDestinationIsAsNew)
{
    const auto name32 = juce::String ("0123456789abcdef0123456789abcdef");
    // Months count from 0 in juce::Time, so this is 1 January 2020.
    const auto old = juce::Time (2020, 0, 1, 0, 0);
    const auto newer = juce::Time (2022, 0, 1, 0, 0);

    const auto copied = put (name32 + "/presets/a/b.fxp", "new preset", newer);
    // Only a strictly newer source wins: top.txt (2022 over 2020) is replaced, while kept.txt
    // (2020 against 2022) and same.txt (2020 against 2020) keep the destination's text.
    const auto replaced = put (name32 + "/top.txt", "source wins", newer);
    put ("top.txt", "older destination", old);
    const auto keptSource = put (name32 + "/kept.txt", "source", old);
    put ("kept.txt", "newer destination", newer);
    const auto sameAge = put (name32 + "/same.txt", "source", old);
    put ("same.txt", "same age destination", old);
    // Folder names of 31 and 33 characters sit on either side of the required 32, so their files
    // must stay where they are.
    put (name32.dropLastCharacters (1) + "/short.txt", "31 characters", newer);
    put (name32 + "x/long.txt", "33 characters", newer);

    moveUserContent (AppInfo::applicationDataFolder());

    EXPECT_EQ (dataFile ("presets/a/b.fxp").loadFileAsString(), "new preset");
    EXPECT_EQ (dataFile ("top.txt").loadFileAsString(), "source wins");
    EXPECT_EQ (dataFile ("kept.txt").loadFileAsString(), "newer destination");
    EXPECT_EQ (dataFile ("same.txt").loadFileAsString(), "same age destination");
    EXPECT_FALSE (dataFile ("short.txt").exists());
    EXPECT_FALSE (dataFile ("long.txt").exists());
    // The sources remain after the move, whether they were copied or skipped.
    for (auto& source : { copied, replaced, keptSource, sameAge })
        EXPECT_TRUE (source.existsAsFile());

    EXPECT_TRUE (logged ("Copy " + copied.getFullPathName() + " to " + dataFile ("presets/a/b.fxp").getFullPathName(), 2));
    EXPECT_TRUE (logged ("No need to copy " + keptSource.getFullPathName(), 2));
    EXPECT_TRUE (logged ("No need to copy " + sameAge.getFullPathName(), 2));
}

TEST_F (UserContentMoveTest, AFailedCopyIsLoggedAndTheRestGoesOn)
{
    const auto name32 = juce::String::repeatedString ("a", 32);
    // Its destination needs a folder "blocked", but a plain file of that name is put there below,
    // so this copy cannot succeed.
    put (name32 + "/blocked/x.txt", "x", juce::Time (2022, 0, 1, 0, 0));
    put (name32 + "/fine.txt", "fine", juce::Time (2022, 0, 1, 0, 0));
    ASSERT_TRUE (dataFile ("blocked").replaceWithText ("a file where a folder should be"));

    moveUserContent (AppInfo::applicationDataFolder());

    EXPECT_TRUE (logged ("Copy failed " + dataFile (name32 + "/blocked/x.txt").getFullPathName(), 4));
    EXPECT_EQ (dataFile ("fine.txt").loadFileAsString(), "fine");
}
