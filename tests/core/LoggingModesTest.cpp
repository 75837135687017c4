// The POSIX modes of the log folder and its files.

#include "LoggingTestFixture.h"

#include <sys/stat.h>

using CoreTest::LoggingTest;
using Tazu::Logging;
using Tazu::LogLevel;

TEST_F (LoggingTest, TheLogFolderAndItsFilesAreTheUsersAlone)
{
    auto modeOf = [] (const juce::File& f)
    {
        struct stat st
        {
        };
        ::lstat (f.getFullPathName().toRawUTF8(), &st);
        return (int) (st.st_mode & 0777);
    };

    // An older log folder and file, readable by everyone.
    const auto folder = temp / "log";
    const auto older = folder.getChildFile ("20260101T000000.000.txt");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (older.replaceWithText ("dana@example.com on host"));
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (older.getFullPathName().toRawUTF8(), 0644), 0);

    log().setLogFolder (folder);
    Logging::logMessage ("a line", LogLevel::INFO);
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (older), 0600);
    EXPECT_EQ (modeOf (log().getLogFile()), 0600);

    // A fresh folder is made private too.
    const auto fresh = temp / "fresh/log";
    log().setLogFolder (fresh);
    EXPECT_EQ (modeOf (fresh), 0700);
    EXPECT_EQ (modeOf (log().getLogFile()), 0600);
}
