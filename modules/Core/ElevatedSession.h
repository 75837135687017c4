#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace Tazu
{
class ElevationLauncher;
class LaunchedProcess;
class SessionPipe;
} // namespace Tazu

/** The application's side of the elevated session: a second instance of the same
    executable, started with administrator rights on first need, runs scripts sent over
    a private pipe and answers with their exit codes (lines "HELLO token", "RUN base64",
    "DONE code", "EXIT"). Results: 0 ok, 1 failure, 2 the user declined, 3 the launch failed.
    Threads: any thread; callers hold `lock` around run(), so runs never interleave.
    Every call blocks its thread. */
class ElevatedSession
{
public:
    struct Options
    {
        int greetingTimeoutMs = 30000;
        int writeTimeoutMs = 10000;
        int exitWaitMs = 2000;
    };

    /** The real session: the default launcher, this executable, pipes in the runtime folder. */
    ElevatedSession();

    /** A session with its own launcher, elevated executable and pipe folder. */
    ElevatedSession (std::unique_ptr<Tazu::ElevationLauncher> launcher, const juce::File& executable, const juce::File& pipeFolder, Options options);

    ~ElevatedSession();

    juce::CriticalSection lock;

    int start();
    int run (const juce::String& script);
    void stop();

    juce::String readLine (int timeoutMs);
    bool writeLine (const juce::String& text);

    /** Replaces the launcher and the executable it starts (stops a running session first).
        Tests of callers point the process-wide session at a program that handles
        "--elevatedsession", such as the application itself. */
    void setLauncher (std::unique_ptr<Tazu::ElevationLauncher> launcher, const juce::File& executable);

    /** True while an elevated instance is connected. */
    bool isConnected() const { return pipe != nullptr; }

private:
    std::unique_ptr<Tazu::SessionPipe> pipe;
    std::unique_ptr<Tazu::LaunchedProcess> process;
    std::string readBuffer;

    std::unique_ptr<Tazu::ElevationLauncher> launcher;
    juce::File executable, pipeFolder;
    Options options;

    int readSome (char* buffer, int size, double deadlineMs);
    JUCE_DECLARE_NON_COPYABLE (ElevatedSession)
};

/** The process-wide session, made on first use. */
ElevatedSession& getElevatedSession();

/** The elevated instance's side ("--elevatedsession pipe token"): greets, runs every
    script it is sent with the system's shell (/bin/sh, cmd.exe) and answers, until "EXIT" or the pipe closes; then
    asks the application to quit. False when the command line lacks the switch. */
bool runElevatedSessionServer (juce::String commandLine);

/** Runs one script with the system's shell from a private copy (ScriptRunner); the
    script's exit code, 1 when it could not be run. Output is discarded. */
int runShellScript (const juce::MemoryBlock& script);
