/*
 * Runs shell scripts with administrator rights over a line-based pipe and holds both ends of that
 * conversation. On the application's end, run() calls start(), which reuses a live helper or
 * launches one and waits for its greeting, then sends the script and reads lines until the answer
 * comes. On the elevated end, runElevatedSessionServer() connects, greets and hands each script to
 * runShellScript(). The pipe, the process and the read buffer belong together: start() sets them
 * up and stop() drops them, so after a lost connection the next run() launches a new helper.
 */
#include "ElevatedSession.h"

#include "Utf8Text.h"
#include "platform/ElevationLauncher.h"
#include "platform/KnownFolders.h"
#include "platform/SessionPipe.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int pollSliceMs = 100;
constexpr int consentPollMs = 50;

juce::String newUuidText()
{
    return juce::Uuid().toString(); // 32 lower-case hex digits
}

void askApplicationToQuit()
{
    // Without an application object there is no message loop to end, so the call does nothing.
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}

// Accepts an optional minus and one to nine digits, so the value fits an int: " -12" gives -12,
// while "", "-", "1x" and "1234567890" are refused and leave code untouched.
bool parseExitCode (const juce::String& text, int& code)
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') ? trimmed.substring (1) : trimmed;
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 9)
        return false;
    code = trimmed.getIntValue();
    return true;
}
} // namespace

ElevatedSession::ElevatedSession()
    : ElevatedSession (Tazu::ElevationLauncher::createDefault(),
                       juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                       Tazu::KnownFolders::runtimeFolder(),
                       Options())
{
}

ElevatedSession::ElevatedSession (std::unique_ptr<Tazu::ElevationLauncher> l, const juce::File& exe, const juce::File& folder, Options o)
    : launcher (std::move (l)), executable (exe), pipeFolder (folder), options (o)
{
}

ElevatedSession::~ElevatedSession()
{
    const juce::ScopedLock sl (lock);
    stop();
}

void ElevatedSession::setLauncher (std::unique_ptr<Tazu::ElevationLauncher> newLauncher, const juce::File& newExecutable)
{
    const juce::ScopedLock sl (lock);
    // The running process came from the old launcher, so it is ended before that launcher is
    // destroyed.
    stop();
    launcher = std::move (newLauncher);
    executable = newExecutable;
}

int ElevatedSession::start()
{
    if (pipe != nullptr)
    {
        // A live helper is reused, which spares the user another prompt. One that has ended is
        // cleared away first, and a new one is launched below.
        if (process != nullptr && process->isRunning())
            return 0;
        stop();
    }

    const auto pipeName = "elevated_session_" + newUuidText();
    const auto token = newUuidText();

    pipeFolder.createDirectory();
    auto newPipe = Tazu::SessionPipe::create (pipeFolder, pipeName);
    if (newPipe == nullptr)
        return 1;

    auto launch = launcher->launch (executable, { "--elevatedsession", newPipe->getPath(), token });
    // The members are still unset here, so these failures need no stop(); the local pipe is
    // destroyed on return.
    if (launch.outcome != Tazu::ElevationLauncher::Outcome::started || launch.process == nullptr)
        return launch.outcome == Tazu::ElevationLauncher::Outcome::declined ? 2 : 3;

    // readLine() works on the members, so they must be in place before the greeting is awaited.
    pipe = std::move (newPipe);
    process = std::move (launch.process);
    readBuffer.clear();

    // The greeting's time starts once the user has answered the prompt, as after a "runas" launch.
    while (launcher->isAwaitingConsent (*process))
        juce::Thread::sleep (consentPollMs);

    const auto greeting = readLine (options.greetingTimeoutMs);
    // Only the process that was given this launch's token can answer with it; a different line
    // counts as no greeting.
    if (greeting == "HELLO " + token)
        return 0;

    // A prompt helper that ended without a greeting tells whether the user declined.
    auto outcome = Tazu::ElevationLauncher::Outcome::started;
    // The exit code has to be read before stop(), which releases the process.
    if (process != nullptr && ! process->isRunning())
        outcome = launcher->interpretEarlyExit (process->getExitCode());
    stop();
    if (outcome == Tazu::ElevationLauncher::Outcome::declined)
        return 2;
    if (outcome == Tazu::ElevationLauncher::Outcome::failed)
        return 3;
    // Reached when the greeting was wrong or late while the process still ran, or when its early
    // exit was neither a refusal nor a launch failure.
    return 1;
}

int ElevatedSession::run (const juce::String& script)
{
    if (const auto started = start(); started != 0)
        return started;

    const auto* utf8 = script.toRawUTF8();
    // A script holds line feeds, which would end the message early; Base64 keeps it on one line.
    if (! writeLine ("RUN " + juce::Base64::toBase64 (utf8, strlen (utf8))))
    {
        stop();
        return 1;
    }

    for (;;)
    {
        // No time limit applies, since a script may run for long; a helper that dies is still
        // noticed by readSome().
        const auto line = readLine (-1);
        if (line.isEmpty())
        {
            stop();
            return 1;
        }
        if (line.startsWith ("DONE"))
        {
            int code = 1;
            if (! parseExitCode (line.substring (4), code))
                return 1;
            // Each non-zero script code becomes 1, so 2 and 3 keep their meaning as results of
            // start(): a script that exits with 3 gives 1 here.
            return code == 0 ? 0 : 1;
        }
    }
}

// Harmless when nothing runs, and callable after a partial start, because each member is checked
// on its own.
void ElevatedSession::stop()
{
    if (pipe != nullptr)
    {
        writeLine ("EXIT");
        // The pipe is closed before the wait below, so a helper that missed the EXIT line still
        // sees the connection end.
        pipe->close();
        pipe.reset();
    }
    if (process != nullptr)
    {
        process->waitForExit (options.exitWaitMs);
        process.reset();
    }
    // Leftover bytes would otherwise be taken for the first line of the next session.
    readBuffer.clear();
}

// Returns the number of bytes read, 0 when the deadline has passed, or a negative value when the
// pipe failed or the process ended with nothing left to read. A negative deadline means no limit.
int ElevatedSession::readSome (char* buffer, int size, double deadlineMs)
{
    // Short slices, so an elevated instance that ended before it connected is noticed.
    for (;;)
    {
        int slice = pollSliceMs;
        if (deadlineMs >= 0)
        {
            const auto left = deadlineMs - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0)
                return 0;
            // The cast drops the fraction, so 1 is added: with 0.4 ms left the slice is 1 rather
            // than 0, and with 40.6 ms left it is 41.
            slice = juce::jmin (slice, (int) left + 1);
        }
        const auto got = pipe->read (buffer, size, slice);
        if (got != 0)
            return got;
        if (process != nullptr && ! process->isRunning())
        {
            // Whatever it wrote before it ended is still readable.
            const auto last = pipe->read (buffer, size, 0);
            return last > 0 ? last : -1;
        }
    }
}

juce::String ElevatedSession::readLine (int timeoutMs)
{
    if (pipe == nullptr)
        return {};

    // The deadline is fixed once for the whole line, so a line arriving in small pieces cannot
    // extend it.
    const double deadline = timeoutMs < 0 ? -1.0 : juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        // One read may bring part of a line or several lines. The buffer is searched before
        // reading, and what follows the line feed stays for the next call.
        const auto end = readBuffer.find ('\n');
        if (end != std::string::npos)
        {
            const auto line = readBuffer.substr (0, end);
            readBuffer.erase (0, end + 1);
            return Tazu::Utf8Text::toString (line).trim();
        }

        char block[512];
        const auto got = readSome (block, (int) sizeof (block), deadline);
        if (got <= 0)
            return {};
        readBuffer.append (block, (size_t) got);
    }
}

bool ElevatedSession::writeLine (const juce::String& text)
{
    if (pipe == nullptr)
        return false;
    const auto line = (text + "\n").toStdString();
    return pipe->writeAll (line.data(), line.size(), options.writeTimeoutMs);
}

ElevatedSession& getElevatedSession()
{
    static ElevatedSession session;
    return session;
}

//==============================================================================
namespace
{
juce::File elevatedTempRoot()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    if (fromEnvironment.startsWithChar ('/') && juce::File (fromEnvironment).isDirectory())
        return juce::File (fromEnvironment);
    return juce::File ("/tmp");
}

// Reads lines from the pipe without a time-out; empty when the pipe failed or closed.
class ServerLineReader
{
public:
    explicit ServerLineReader (Tazu::SessionPipe& p) : pipe (p) {}

    juce::String next()
    {
        for (;;)
        {
            const auto end = buffer.find ('\n');
            if (end != std::string::npos)
            {
                const auto line = buffer.substr (0, end);
                buffer.erase (0, end + 1);
                return Tazu::Utf8Text::toString (line).trim();
            }
            char block[4096];
            const auto got = pipe.read (block, (int) sizeof (block), -1);
            if (got <= 0)
                return {};
            buffer.append (block, (size_t) got);
        }
    }

private:
    Tazu::SessionPipe& pipe;
    std::string buffer;
};

void writeServerLine (Tazu::SessionPipe& pipe, const juce::String& text)
{
    const auto line = (text + "\n").toStdString();
    pipe.writeAll (line.data(), line.size(), 10000);
}
} // namespace

int runShellScript (const juce::MemoryBlock& script)
{
    // A private folder of our own, and a file made there exclusively, never through a link.
    auto pattern = elevatedTempRoot().getChildFile ("tazu-elevated-XXXXXX").getFullPathName().toStdString();
    // mkdtemp() replaces the X characters in the string itself, so the pattern holds the real
    // folder name afterwards.
    if (mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File folder (juce::String (pattern.c_str()));
    const auto scriptFile = folder.getChildFile ("elevated_session.sh");

    int exitCode = 1;
    const int fd = open (scriptFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        // A short write counts as failure, so a script cut off halfway is never run.
        const bool written = write (fd, script.getData(), script.getSize()) == (ssize_t) script.getSize();
        if (close (fd) == 0 && written)
        {
            // The shell receives the file as an argument and only reads it, so mode 0600 without
            // an execute bit is enough.
            if (auto shell = Tazu::spawnProcess (juce::File ("/bin/sh"), { scriptFile.getFullPathName() }))
            {
                shell->waitForExit (-1);
                // Positive codes pass through and negative ones become 1, so a failure never looks
                // like 0: 3 stays 3, -1 becomes 1.
                exitCode = shell->getExitCode() == 0 ? 0 : juce::jmax (1, shell->getExitCode());
            }
        }
        unlink (scriptFile.getFullPathName().toRawUTF8());
    }
    // rmdir() removes only an empty folder, so the script file has to be unlinked first.
    rmdir (folder.getFullPathName().toRawUTF8());
    return exitCode;
}

bool runElevatedSessionServer (juce::String commandLine)
{
    const juce::String switchText ("--elevatedsession");
    if (! commandLine.contains (switchText))
        return false;

    // A quoted pipe path with spaces stays one token but keeps its quotes, hence the unquoted()
    // calls below.
    auto tokens = juce::StringArray::fromTokens (commandLine.fromFirstOccurrenceOf (switchText, false, false), " ", "\"");
    tokens.removeEmptyStrings();
    if (tokens.size() < 2)
    {
        askApplicationToQuit();
        // True means the switch was recognised, not that a session took place.
        return true;
    }

    juce::String error;
    auto pipe = Tazu::SessionPipe::connect (tokens[0].unquoted(), Tazu::invokingUserId(), error);
    if (pipe == nullptr)
    {
        askApplicationToQuit();
        return true;
    }

    writeServerLine (*pipe, "HELLO " + tokens[1].unquoted());

    ServerLineReader reader (*pipe);
    for (;;)
    {
        const auto line = reader.next();
        // EXIT, an unknown line and the empty string of a closed pipe all end the loop here.
        if (! line.startsWith ("RUN "))
            break;

        // Text that is not valid Base64 is answered with 1, so the waiting application still gets
        // its DONE line.
        int exitCode = 1;
        juce::MemoryOutputStream decoded;
        if (juce::Base64::convertFromBase64 (decoded, line.substring (4).trim()))
            exitCode = runShellScript (decoded.getMemoryBlock());
        writeServerLine (*pipe, "DONE " + juce::String (exitCode));
    }

    pipe->close();
    askApplicationToQuit();
    return true;
}
