// A second process for the core tests: probes run as another user, the far side of
// cross-process notifications, and the elevated instance of the elevated session.

#include "ElevatedFileOperations.h"
#include "ElevatedSession.h"
#include "GlobalNotifications.h"
#include "SystemProbes.h"
#include "platform/ElevationLauncher.h"
#include "platform/SessionPipe.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <unistd.h>

namespace
{
void say (const juce::String& line)
{
    // Flushed line by line because output to a pipe is buffered, and a parent waiting for one line
    // would otherwise not see it in time.
    std::printf ("%s\n", line.toRawUTF8());
    std::fflush (stdout);
}

void pairsFrom (const juce::var& list, juce::Array<ElevatedFileOperations::PathPair>& out)
{
    // A value that is not an array adds nothing, so a key left out of the spec counts as an empty
    // list. stringsFrom works the same way.
    if (auto* array = list.getArray())
        for (const auto& pair : *array)
            out.add ({ pair[0].toString(), pair[1].toString() });
}

void stringsFrom (const juce::var& list, std::function<void (const juce::String&)> add)
{
    if (auto* array = list.getArray())
        for (const auto& item : *array)
            add (item.toString());
}

// The reverse of pairsFrom: each pair becomes an array of two strings.
juce::var pairsToVar (const juce::Array<ElevatedFileOperations::PathPair>& pairs)
{
    juce::Array<juce::var> list;
    for (const auto& pair : pairs)
        list.add (juce::Array<juce::var> { pair.first, pair.second });
    return list;
}

juce::var stringsToVar (const juce::StringArray& strings)
{
    juce::Array<juce::var> list;
    for (const auto& s : strings)
        list.add (s);
    return list;
}

// Tries a batch directly and prints what remained and the script for it, as JSON.
int fileOpsScript (const juce::File& spec)
{
    // Text that doesn't parse gives an empty value, so the batch stays empty and the result is
    // still printed.
    const auto json = juce::JSON::parse (spec.loadFileAsString());
    ElevatedFileOperations batch;
    stringsFrom (json["deletes"], [&] (const juce::String& path)
                 { batch.addDelete (path); });
    stringsFrom (json["creates"], [&] (const juce::String& path)
                 { batch.addCreateFolder (path); });
    pairsFrom (json["copies"], batch.copies);
    pairsFrom (json["moves"], batch.moves);

    juce::StringArray deletes, creates;
    juce::Array<ElevatedFileOperations::PathPair> copies, moves;
    // Fills the four lists, which are then both reported and turned into the script.
    batch.tryUnelevated (deletes, creates, copies, moves);

    // Reference counted: the var made in the last step takes it over and frees it.
    auto* result = new juce::DynamicObject();
    result->setProperty ("deletes", stringsToVar (deletes));
    result->setProperty ("creates", stringsToVar (creates));
    result->setProperty ("copies", pairsToVar (copies));
    result->setProperty ("moves", pairsToVar (moves));
    result->setProperty ("script", buildBatchScript (deletes, creates, copies, moves));
    // The true puts the JSON on a single line, so the whole result is one line of output.
    say (juce::JSON::toString (juce::var (result), true));
    return 0;
}

// Listens to the name until the duration has passed or a pulse of the stop name (if any) came.
int notifyListen (const juce::String& name, int durationMs, const juce::String& stopName)
{
    // Makes this thread the message thread, which the dispatch loop below needs.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        // The inner block destroys the listeners before "end" is printed, so no "fired" line is
        // expected after it.
        Tazu::GlobalNotifications notifications;
        notifications.addListener (name, [start]
                                   { say ("fired " + juce::String ((int) (juce::Time::getMillisecondCounterHiRes() - start))); });
        if (stopName.isNotEmpty())
            notifications.addListener (stopName, []
                                       { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        // Printed only once the listeners are registered, so a parent that waits for this line
        // before sending does not send too early.
        say ("ready");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (durationMs);
    }
    say ("end");
    return 0;
}

// Sends count pulses with a pause only between them: 3 pulses at 100 ms sleep twice, 200 ms in
// all. A negative destroyAfterMs skips the pause before the object is destroyed. No message loop
// runs here.
int notifySend (const juce::String& name, int count, int intervalMs, int destroyAfterMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    {
        Tazu::GlobalNotifications notifications;
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                juce::Thread::sleep (intervalMs);
            notifications.sendNotification (name);
            say ("sent " + juce::String ((int) (juce::Time::getMillisecondCounterHiRes() - start)));
        }
        if (destroyAfterMs >= 0)
            juce::Thread::sleep (destroyAfterMs);
        // The times printed before and after the block ends show how long the destructor took,
        // including any wait for pulses still on their way.
        say ("destroying " + juce::String ((int) (juce::Time::getMillisecondCounterHiRes() - start)));
    }
    say ("destroyed " + juce::String ((int) (juce::Time::getMillisecondCounterHiRes() - start)));
    return 0;
}

// An elevated instance that greets and then ignores everything, "EXIT" included.
int stubbornSession (const juce::String& pipePath, const juce::String& token)
{
    juce::String error;
    auto pipe = Tazu::SessionPipe::connect (pipePath, Tazu::invokingUserId(), error);
    if (pipe == nullptr)
        return 3;
    // Kept as a std::string so that size() counts bytes and the buffer lives through the write.
    const auto hello = ("HELLO " + token + "\n").toStdString();
    pipe->writeAll (hello.data(), hello.size(), 1000);
    // Stays until it is killed or the test that started it has ended (a minute at most).
    const auto parent = getppid();
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    // A process whose parent has ended gets a new parent, so a changed id means the test is gone.
    while (getppid() == parent && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (100);
    return 0;
}

// Hands the command line to the elevated file copy and then to the elevated session server. The
// first that returns true has taken it over, and initialise leaves the application running for it.
class HelperApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "tazu_core_helper"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        if (runElevatedFileCopy (commandLine))
            return;
        if (runElevatedSessionServer (commandLine))
            return;
        // Neither entry point accepted the command line, so the process ends with an exit code of
        // its own.
        setApplicationReturnValue (64);
        quit();
    }

    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override { quit(); }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};

// JUCE takes a plain function pointer as its factory, and its main deletes the application
// returned here.
juce::JUCEApplicationBase* createHelperApplication()
{
    return new HelperApplication();
}
} // namespace

// The first argument picks a probe that runs and returns without a JUCE application. Anything else
// falls through to HelperApplication, which gets the command line as it was given.
int main (int argc, char* argv[])
{
    const juce::String mode = argc > 1 ? juce::String (argv[1]) : juce::String();
    // A missing argument reads as an empty string, whose number is 0, so argv is never indexed
    // past its end.
    const auto arg = [&] (int i)
    { return i < argc ? juce::String (argv[i]) : juce::String(); };

    if (mode == "access")
    {
        say (juce::String (getAccessRights (juce::File (arg (2)))));
        return 0;
    }
    if (mode == "writeprobe")
    {
        say (canWriteToFolder (juce::File (arg (2))) ? "1" : "0");
        return 0;
    }
    if (mode == "fileops-script")
        return fileOpsScript (juce::File (arg (2)));
    if (mode == "notify-listen")
        return notifyListen (arg (2), arg (3).getIntValue(), argc > 4 ? arg (4) : juce::String());
    // A missing count reads as 0 and is raised to 1. Without a sixth argument the -1 means no
    // pause before destruction.
    if (mode == "notify-send")
        return notifySend (arg (2), juce::jmax (1, arg (3).getIntValue()), arg (4).getIntValue(), argc > 5 ? arg (5).getIntValue() : -1);
    if (mode == "stubborn-session")
        return stubbornSession (arg (2), arg (3));

    // Has to be set before JUCE's main, which calls it to create the application.
    juce::JUCEApplicationBase::createInstance = &createHelperApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
