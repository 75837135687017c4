/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call on the JUCE message thread. The signal handler
 * counts the request and writes a byte to a pipe; a thread sleeping in poll reads it and posts the
 * callback. The handler can reach only file-level state, so one instance at a time is active.
 */
#include "QuitSignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace Tazu
{

namespace
{
    constexpr std::array<int, 3> quitSignals { SIGTERM, SIGINT, SIGHUP };

    int wakePipe[2] = { -1, -1 };
    struct sigaction previous[quitSignals.size()];
    volatile sig_atomic_t received = 0;

    extern "C" void onQuitSignal (int signalNumber)
    {
        // A program that does not quit after two requests is ended by the third.
        if (++received >= 3)
        {
            ::signal (signalNumber, SIG_DFL);
            ::raise (signalNumber);
            // The raised signal stays blocked while its own handler runs, so the default action
            // ends the process once this returns.
            return;
        }

        // The interrupted code may be about to read errno, which write can change.
        const auto saved = errno;
        const auto byte = (char) signalNumber;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &byte, 1); // async-signal-safe
        errno = saved;
    }
} // namespace

QuitSignals::QuitSignals (std::function<void()> onQuitRequested)
    : juce::Thread ("quit signals"), callback (std::make_shared<std::function<void()>> (std::move (onQuitRequested)))
{
    // An open pipe means another instance is active; this one then stays inactive and its
    // destructor does nothing.
    if (wakePipe[0] >= 0 || ::pipe2 (wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    received = 0;

    // The pipe must exist before the handlers do, since they write to it.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &action, &previous[i]);

    active = true;
    startThread();
}

QuitSignals::~QuitSignals()
{
    if (! active)
        return;

    // The old handlers come back before the pipe closes, so that no late signal writes to a closed
    // descriptor.
    for (size_t i = 0; i < quitSignals.size(); ++i)
        sigaction (quitSignals[i], &previous[i], nullptr);

    // The thread sleeps in poll until a byte arrives: one wakes it to see that it should end.
    signalThreadShouldExit();
    const char wake = 0;
    [[maybe_unused]] const auto written = ::write (wakePipe[1], &wake, 1);
    stopThread (2000);
    ::close (wakePipe[0]);
    ::close (wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

void QuitSignals::run()
{
    // A posted call can run after this object is gone; the weak pointer then yields null and
    // nothing is called.
    const std::weak_ptr<std::function<void()>> weakCallback = callback;

    while (! threadShouldExit())
    {
        pollfd waiting { wakePipe[0], POLLIN, 0 };
        if (::poll (&waiting, 1, -1) <= 0 || threadShouldExit())
            continue;

        char drained[16];
        bool signalled = false;
        // The pipe does not block, so this empties it and stops. Two signals that arrive before
        // the thread wakes give one callback.
        while (::read (wakePipe[0], drained, sizeof (drained)) > 0)
            signalled = true;

        if (signalled)
            juce::MessageManager::callAsync ([weakCallback]
                                             {
                if (auto f = weakCallback.lock(); f != nullptr && *f)
                    (*f)(); });
    }
}

} // namespace Tazu
