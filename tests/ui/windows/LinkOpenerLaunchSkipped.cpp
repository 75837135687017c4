// The real start of the link opener is a POSIX case (LinkOpenerLaunchTest.cpp); on Windows
// it is named here, so that a Windows run lists it as skipped with the reason.

#include <gtest/gtest.h>

TEST (LinkOpener, RealLaunchPassesOneArgumentAndNoOpenFiles)
{
    GTEST_SKIP() << "a fake xdg-open along PATH and the process's POSIX descriptors; Windows hands links to the shell's "
                    "own opener, which starts no program a test could stand in for";
}
