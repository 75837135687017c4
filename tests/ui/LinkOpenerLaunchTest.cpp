// The real start of xdg-open (POSIX: a fake opener along PATH, the process's descriptors).

#include "LinkOpener.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace Tazu::LinkOpener;

// Runs openUrl with its real launcher against a script named xdg-open, which records what it was
// given: one bracketed line per argument, then its open descriptors.
TEST (LinkOpener, RealLaunchPassesOneArgumentAndNoOpenFiles)
{
    TazuTest::TempFolder temp;
    const auto record = temp / "args.txt";
    const auto fake = temp / "xdg-open";
    // The script writes to a .tmp name and renames it at the end, so once the record exists it is
    // complete.
    fake.replaceWithText ("#!/bin/sh\n"
                          "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$TAZU_FAKE_OPEN_OUT.tmp\"\n"
                          "ls /proc/$$/fd >> \"$TAZU_FAKE_OPEN_OUT.tmp\"\n"
                          "mv \"$TAZU_FAKE_OPEN_OUT.tmp\" \"$TAZU_FAKE_OPEN_OUT\"\n",
                          false,
                          false,
                          nullptr);
    fake.setExecutePermission (true);

    const auto oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The temp folder goes first in PATH so the fake wins over an installed xdg-open; the old PATH
    // stays behind it because the script needs ls and mv.
    setenv ("PATH", (temp.get().getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    setenv ("TAZU_FAKE_OPEN_OUT", record.getFullPathName().toRawUTF8(), 1);

    // A file of ours, opened without close-on-exec, that the browser must not inherit.
    const auto held = temp / "held.lock";
    held.create();
    const int fd = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (fd, 3);

    const juce::String url ("https://example.com/a b?x=$(touch pwned)&y=`id`;z");
    EXPECT_FALSE (openUrl (url)) << "white space is refused";
    // ${IFS} stands in for the space, so the URL passes the white-space check yet would still run
    // touch if a shell expanded it.
    const juce::String shellish ("https://example.com/a?x=$(touch${IFS}pwned)&y=`id`;z|w");
    EXPECT_TRUE (openUrl (shellish));
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return record.existsAsFile(); },
                                      5000));
    setenv ("PATH", oldPath.toRawUTF8(), 1);

    juce::StringArray lines;
    lines.addLines (record.loadFileAsString());
    ASSERT_GE (lines.size(), 1);
    EXPECT_EQ (lines[0], "[" + shellish + "]") << "exactly one argument, unchanged";
    // ls prints one descriptor per line, so an inherited one would show up as a line holding just
    // its number.
    EXPECT_FALSE (lines.contains (juce::String (fd))) << "our descriptor is not inherited";
    EXPECT_FALSE ((temp / "pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    ::close (fd);
}
