#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Tazu
{
/** A process started by a launcher. One thread at a time. */
class LaunchedProcess
{
public:
    virtual ~LaunchedProcess() = default;

    virtual bool isRunning() = 0;

    /** True when the process has ended within the time (negative: no limit). */
    virtual bool waitForExit (int timeoutMs) = 0;

    /** The exit code once it has ended; -1 while it runs or when a signal ended it. */
    virtual int getExitCode() = 0;

    /** The system's id of the process; -1 when it has none. */
    virtual int getProcessId() { return -1; }
};

/** Starts a program with administrator rights. Windows: ShellExecuteExW with the verb
    "runas" (a declined prompt is ERROR_CANCELLED). Linux: pkexec, or a direct start when
    this process already is root. */
class ElevationLauncher
{
public:
    virtual ~ElevationLauncher() = default;

    enum class Outcome
    {
        started,
        declined, // the user dismissed the prompt
        failed
    };

    struct Launch
    {
        Outcome outcome = Outcome::failed;
        std::unique_ptr<LaunchedProcess> process;
    };

    virtual Launch launch (const juce::File& executable, const juce::StringArray& arguments) = 0;

    /** How a started process that ended before it did its work is to be read: a
        prompt helper reports the user's refusal through its exit code. */
    virtual Outcome interpretEarlyExit (int exitCode) { return Outcome::started; }

    /** True while a started process is still the prompt helper waiting for the user's
        consent, before the program itself runs (the time a "runas" launch blocks). */
    virtual bool isAwaitingConsent (LaunchedProcess&) { return false; }

    /** pkexec unless this process is root, then a direct start. */
    static std::unique_ptr<ElevationLauncher> createDefault();

    /** Starts the program as it is, with this process's rights. */
    static std::unique_ptr<ElevationLauncher> createDirect();

    /** Starts the program through pkexec (found on the PATH); on Windows through "runas". */
    static std::unique_ptr<ElevationLauncher> createPkexec();
};

/** Starts a program from an argument vector (no shell; on Windows CreateProcessW with the
    arguments quoted for CommandLineToArgvW), standard input and output on the null device,
    and standard error too unless keepErrors; nullptr when it cannot be started. */
std::unique_ptr<LaunchedProcess> spawnProcess (const juce::File& executable, const juce::StringArray& arguments, bool keepErrors = false);

/** The user on whose behalf this (possibly elevated) process runs: PKEXEC_UID when
    pkexec started it, else the real user id; 0 on Windows, where the session pipe checks
    its server's user itself. */
juce::uint32 invokingUserId();
} // namespace Tazu
