// The core suites that test Linux behaviour are not built for Windows; each says so here,
// so that a Windows run lists them as skipped with the reason.

#include <gtest/gtest.h>

namespace
{
// One row per suite. The suite name also becomes the last part of the test's name, so it must be
// unique and consist of letters, digits and underscores, or googletest rejects the instantiation.
struct LinuxOnly
{
    const char* suite;
    const char* reason;
};

const LinuxOnly linuxOnly[] = {
    { "KnownFoldersTest", "XDG folders, flock locks, POSIX modes and signals; Windows: WindowsKnownFolders, WindowsLocks, WindowsAccess" },
    { "LoggingModesTest", "POSIX file modes of the log; Windows: WindowsAccess.PrivateFilesAreForTheUserAlone" },
    { "FileWritesTest", "a lowered file size limit, POSIX modes and links, folders made immutable with the Linux file attribute ioctl, a tmpfs mount" },
    { "WorkerPoolIdleTest", "reads the idle thread's futex wait from /proc" },
    { "SystemProbesTest", "a root-owned tree, /proc/self/mounts and uname (its version and size cases run here: SystemProbesFormatsTest); Windows: WindowsAccess, WindowsSystem, WindowsRegistry" },
    { "GlobalNotificationsTest", "marker files with flock and inotify, and a POSIX helper; Windows: WindowsEvents" },
    { "ElevatedSessionTest", "pkexec, FIFOs and /bin/sh scripts; Windows: WindowsElevation" },
    { "ElevatedFileOperationsTest", "POSIX sh scripts of the elevated file operations; Windows: WindowsElevatedFiles" },
};
} // namespace

class LinuxOnlyCoreSuites : public ::testing::TestWithParam<LinuxOnly>
{
};

TEST_P (LinuxOnlyCoreSuites, AreSkippedOnWindows)
{
    // GTEST_SKIP leaves the test at once, and its message carries the row's reason into the
    // report.
    GTEST_SKIP() << GetParam().suite << " is not built for Windows: " << GetParam().reason;
}

// The generator replaces the default index with the suite name: the row for FileWritesTest runs as
// Suites/LinuxOnlyCoreSuites.AreSkippedOnWindows/FileWritesTest rather than ending in /2.
INSTANTIATE_TEST_SUITE_P (Suites, LinuxOnlyCoreSuites, ::testing::ValuesIn (linuxOnly), [] (const auto& info)
                          { return std::string (info.param.suite); });
