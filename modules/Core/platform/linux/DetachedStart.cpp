/*
 * Starts a program that is independent of this process, by forking twice and running it in the
 * second child. The caller waits for the short-lived first child, then reads a pipe that tells
 * whether exec worked: an error number means failure, end of file means the program took over.
 */
#include "DetachedStart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace
{
void markOtherFilesCloseOnExec()
{
#if defined(CLOSE_RANGE_CLOEXEC)
    // Marking the files instead of closing them keeps the report pipe usable until exec succeeds.
    // Where the kernel refuses the call, the loop below marks them one by one.
    if (close_range (3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    const auto maxFd = (int) sysconf (_SC_OPEN_MAX);
    for (int fd = 3; fd < maxFd; ++fd)
        fcntl (fd, F_SETFD, FD_CLOEXEC);
}
} // namespace

namespace Tazu
{
bool startDetached (const juce::StringArray& arguments, juce::String& error)
{
    if (arguments.isEmpty() || ! juce::File::isAbsolutePath (arguments[0]))
    {
        error = "no program path";
        return false;
    }

    // Everything the children use is prepared before fork: after it only
    // async-signal-safe calls happen.
    std::vector<std::string> strings;
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());
    // Taken only after strings is complete, since its growth could move the characters that these
    // pointers lead to.
    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    int report[2];
    // Close-on-exec makes a successful exec close the write end, which the caller sees as end of
    // file.
    if (pipe2 (report, O_CLOEXEC) != 0)
    {
        error = juce::String ("pipe: ") + juce::String (std::strerror (errno));
        return false;
    }

    const auto intermediate = fork();
    if (intermediate < 0)
    {
        error = juce::String ("fork: ") + juce::String (std::strerror (errno));
        close (report[0]);
        close (report[1]);
        return false;
    }

    if (intermediate == 0)
    {
        // The intermediate child starts a new session and leaves at once, so the program
        // is nobody's child here and never lingers as a zombie.
        setsid();
        const auto program = fork();
        // _exit skips the exit handlers and stream buffers inherited from the caller. The exit
        // code reports whether the second fork worked.
        if (program != 0)
            _exit (program < 0 ? 1 : 0);

        const auto devNull = open ("/dev/null", O_RDWR);
        if (devNull >= 0)
        {
            dup2 (devNull, 0);
            dup2 (devNull, 1);
            dup2 (devNull, 2);
        }
        markOtherFilesCloseOnExec();
        execv (argv[0], argv.data());
        const int code = errno;
        [[maybe_unused]] auto written = write (report[1], &code, sizeof (code));
        _exit (127);
    }

    // While this copy of the write end is open, the read below would never see end of file.
    close (report[1]);
    int status = 0;
    while (waitpid (intermediate, &status, 0) < 0 && errno == EINTR)
    {
    }

    int code = 0;
    ssize_t got;
    while ((got = read (report[0], &code, sizeof (code))) < 0 && errno == EINTR)
    {
    }
    close (report[0]);

    // A whole int is the errno from a failed exec. No data means either success or a failed second
    // fork, which the exit status below tells apart.
    if (got == (ssize_t) sizeof (code))
    {
        error = juce::String ("exec: ") + juce::String (std::strerror (code));
        return false;
    }
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        error = "fork of the program failed";
        return false;
    }
    return true;
}
} // namespace Tazu
