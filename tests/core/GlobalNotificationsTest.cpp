#include "GlobalNotifications.h"
#include "CoreTestSupport.h"
#include "TestEnvironment.h"
#include "platform/NamedEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
juce::String uniqueName (const char* stem)
{
    return "com.tazu.test." + juce::String (stem) + "." + juce::Uuid().toString().substring (0, 8);
}

// A helper process listening to a name; its output lists the callbacks with their times.
// A pulse of the stop name, when given, ends it; otherwise it ends after the duration.
class Listener
{
public:
    Listener (const juce::String& name, int durationMs, const juce::String& stopName = {})
    {
        juce::StringArray command { CoreTest::helper().getFullPathName(), "notify-listen", name, juce::String (durationMs) };
        if (stopName.isNotEmpty())
            command.add (stopName);
        started = child.start (command, juce::ChildProcess::wantStdOut);
        // Wait for "ready" so the listener is in place.
        started = started && nextLineStartingWith ("ready");
    }

    /** Reads the output up to the next callback; false when the helper ended first. */
    bool waitForFiring()
    {
        return nextLineStartingWith ("fired ");
    }

    juce::StringArray firings()
    {
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (10000);
        juce::StringArray lines;
        lines.addLines (output);
        for (const auto& l : lines)
            if (l.startsWith ("fired "))
                fired.add (l);
        return fired;
    }

    bool started = false;

private:
    bool nextLineStartingWith (const juce::String& start)
    {
        char c = 0;
        juce::String line;
        while (child.readProcessOutput (&c, 1) == 1)
        {
            if (c != '\n')
            {
                line << c;
                continue;
            }
            if (line.startsWith ("fired "))
                fired.add (line);
            if (line.startsWith (start))
                return true;
            line.clear();
        }
        return false;
    }

    juce::ChildProcess child;
    juce::StringArray fired;
};

// Waits until nobody holds the event of the name set.
bool pulseEnds (const Tazu::NamedEvent& probe)
{
    return TazuTest::pumpUntil ([&]
                                { return ! probe.isSet(); },
                                5000);
}
} // namespace

TEST (NamedEvent, SafeFileNames)
{
    EXPECT_EQ (Tazu::NamedEvent::fileNameFor ("com.tazu.welko.new_content"), "com.tazu.welko.new_content");
    for (const auto* hostile : { "../../etc/passwd", "..", ".", "a/b", "x\\y", "/abs", "" })
    {
        const auto fileName = Tazu::NamedEvent::fileNameFor (hostile);
        EXPECT_FALSE (fileName.containsChar ('/')) << hostile;
        EXPECT_FALSE (fileName.startsWithChar ('.')) << hostile;
        EXPECT_TRUE (fileName.isNotEmpty());
    }
    EXPECT_NE (Tazu::NamedEvent::fileNameFor ("a/b"), Tazu::NamedEvent::fileNameFor ("a%2Fb"));
    EXPECT_LE (Tazu::NamedEvent::fileNameFor (juce::String::repeatedString ("k", 1000)).length(), 200);
}

TEST (NamedEvent, SetResetAndALeftOverMarker)
{
    TazuTest::TempFolder temp;
    Tazu::NamedEvent event ("com.tazu.x", temp.get());
    ASSERT_TRUE (event.isValid());
    EXPECT_FALSE (event.isSet());
    EXPECT_TRUE (event.set());
    EXPECT_TRUE (event.isSet());
    event.reset();
    EXPECT_FALSE (event.isSet());

    // A marker nobody holds (its setter died) does not count as set.
    event.getMarkerFile().replaceWithText ("");
    EXPECT_FALSE (event.isSet());
    Tazu::NamedEventWaiter waiter ("com.tazu.x", temp.get());
    EXPECT_EQ (waiter.waitForEventOrStop (200), Tazu::NamedEventWaiter::Result::timedOut);
}

TEST (GlobalNotifications, OnePulseOneCallbackInAnotherProcess)
{
    const auto name = uniqueName ("pulse"), stop = uniqueName ("pulse.stop");
    Listener listener (name, 10000, stop);
    ASSERT_TRUE (listener.started);

    Tazu::GlobalNotifications notifications;
    Tazu::NamedEvent probe (name);
    notifications.sendNotification (name);
    juce::Thread::sleep (100);
    notifications.sendNotification (name); // within the pulse: merged
    ASSERT_TRUE (listener.waitForFiring());
    ASSERT_TRUE (pulseEnds (probe)) << "the first pulse did not end";

    // Sent as soon as the first pulse is over: a pulse of its own, heard as well.
    notifications.sendNotification (name);
    EXPECT_TRUE (listener.waitForFiring()) << "the pulse right after the first was not heard";
    ASSERT_TRUE (pulseEnds (probe)) << "the second pulse did not end";

    // The listener ends on a later pulse of another name: any extra callback came before.
    notifications.sendNotification (stop);
    const auto fired = listener.firings();
    EXPECT_EQ (fired.size(), 2) << fired.joinIntoString (", ");
}

TEST (GlobalNotifications, ReceiverStartedDuringAPulseFiresAtOnce)
{
    const auto name = uniqueName ("midpulse");
    Tazu::GlobalNotifications notifications;
    std::atomic<int> calls { 0 };

    notifications.sendNotification (name);
    juce::Thread::sleep (150);
    const auto added = juce::Time::getMillisecondCounterHiRes();
    notifications.addListener (name, [&]
                               { ++calls; });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return calls.load() > 0; },
                                      2000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - added, 500.0);

    // A second callback of that pulse would be posted before the next pulse's.
    Tazu::NamedEvent probe (name);
    ASSERT_TRUE (pulseEnds (probe));
    notifications.sendNotification (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return calls.load() >= 2; },
                                      5000))
        << "the next pulse was not heard";
    EXPECT_EQ (calls.load(), 2);
}

TEST (GlobalNotifications, ReceiverStartedDuringAPulseInAnotherProcess)
{
    const auto name = uniqueName ("midpulse2");
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { CoreTest::helper().getFullPathName(), "notify-send", name, "1", "0" }));
    Tazu::NamedEvent probe (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return probe.isSet(); },
                                      3000));

    std::atomic<int> calls { 0 };
    Tazu::GlobalNotifications notifications;
    notifications.addListener (name, [&]
                               { ++calls; });
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return calls.load() == 1; },
                                      400));
    sender.waitForProcessToFinish (5000);
}

TEST (GlobalNotifications, APulseOutlivesItsSenderAndItsProcess)
{
    const auto name = uniqueName ("destroy");
    std::atomic<int> calls { 0 };
    Tazu::GlobalNotifications listening;
    listening.addListener (name, [&]
                           { ++calls; });

    juce::ChildProcess sender;
    // Sends, destroys its notifications object 100 ms into the pulse and ends.
    ASSERT_TRUE (sender.start (juce::StringArray { CoreTest::helper().getFullPathName(), "notify-send", name, "1", "0", "100" }));
    Tazu::NamedEvent probe (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return probe.isSet(); },
                                      3000));
    const auto setAt = juce::Time::getMillisecondCounterHiRes();

    // The sender's output ends with its process: the holder keeps none of its pipes.
    const auto output = sender.readAllProcessOutput();
    EXPECT_TRUE (output.contains ("destroyed")) << output;
    EXPECT_TRUE (sender.waitForProcessToFinish (2000));
    EXPECT_TRUE (probe.isSet()) << "the pulse ended with its process";

    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! probe.isSet(); },
                                      2000));
    const auto heldFor = juce::Time::getMillisecondCounterHiRes() - setAt;
    EXPECT_GT (heldFor, 250.0);
    EXPECT_LT (heldFor, 900.0);
    TazuTest::pump (200);
    EXPECT_EQ (calls.load(), 1);

    // In this process too: the destructor returns mid-pulse and the pulse completes without it.
    auto local = std::make_unique<Tazu::GlobalNotifications>();
    local->sendNotification (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return probe.isSet(); },
                                      1000));
    local.reset();
    EXPECT_TRUE (probe.isSet());
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! probe.isSet(); },
                                      2000));
}

TEST (NamedEvent, AHeldOverEventEndsWithItsHolder)
{
    TazuTest::TempFolder temp;
    Tazu::NamedEvent event ("com.tazu.held", temp.get());
    EXPECT_FALSE (event.keepSetFor (300)); // not set by this object: nothing to hand over
    ASSERT_TRUE (event.set());
    ASSERT_TRUE (event.keepSetFor (300));
    EXPECT_TRUE (event.isSet());
    event.reset(); // no longer this object's to reset
    EXPECT_TRUE (event.isSet());
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! event.isSet(); },
                                      2000));
    EXPECT_FALSE (event.getMarkerFile().exists()); // the holder removed its marker

    // A later set is this object's own again.
    ASSERT_TRUE (event.set());
    EXPECT_TRUE (event.isSet());
    event.reset();
    EXPECT_FALSE (event.isSet());
}

TEST (GlobalNotifications, ListenersReplaceAndRemove)
{
    const auto name = uniqueName ("replace");
    Tazu::GlobalNotifications notifications;
    std::atomic<int> first { 0 }, second { 0 };
    notifications.addListener (name, [&]
                               { ++first; });
    notifications.addListener (name, [&]
                               { ++second; });
    notifications.removeListener (uniqueName ("nobody")); // nobody listens: nothing happens

    Tazu::GlobalNotifications sender;
    sender.sendNotification (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return second.load() == 1; },
                                      2000));
    Tazu::NamedEvent probe (name);
    ASSERT_TRUE (pulseEnds (probe)) << "the pulse did not end";
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (first.load(), 0);

    notifications.removeListener (name);
    // The first pulse is over, so the next send is a pulse of its own; a witness hears it.
    Tazu::GlobalNotifications other;
    std::atomic<int> witness { 0 };
    other.addListener (name, [&]
                       { ++witness; });
    sender.sendNotification (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return witness.load() == 1; },
                                      5000))
        << "the pulse was not heard";
    ASSERT_TRUE (pulseEnds (probe)) << "the pulse did not end";
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (second.load(), 1);
}

TEST (GlobalNotifications, SeparateRuntimeFoldersNeverMeet)
{
    TazuTest::TempFolder a, b;
    Tazu::GlobalNotifications inA (a.get()), inB (b.get());
    std::atomic<int> calls { 0 }, callsInA { 0 };
    inB.addListener ("com.tazu.isolated", [&]
                     { ++calls; });
    Tazu::GlobalNotifications alsoInA (a.get());
    alsoInA.addListener ("com.tazu.isolated", [&]
                         { ++callsInA; });
    inA.sendNotification ("com.tazu.isolated");
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return callsInA.load() == 1; },
                                      5000)); // the pulse happened
    Tazu::NamedEvent probeInA ("com.tazu.isolated", a.get());
    ASSERT_TRUE (pulseEnds (probeInA));
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (callsInA.load(), 1);
    EXPECT_EQ (calls.load(), 0);
}

TEST (GlobalNotifications, ASenderKilledMidPulseLeavesNothingSet)
{
    const auto name = uniqueName ("killed");
    juce::ChildProcess sender;
    ASSERT_TRUE (sender.start (juce::StringArray { CoreTest::helper().getFullPathName(), "notify-send", name, "1", "0", "3000" }));
    Tazu::NamedEvent probe (name);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return probe.isSet(); },
                                      3000));
    sender.kill();
    sender.waitForProcessToFinish (2000);

    EXPECT_TRUE (probe.getMarkerFile().existsAsFile()); // left behind, but held by nobody
    EXPECT_FALSE (probe.isSet());
    std::atomic<int> calls { 0 };
    Tazu::GlobalNotifications notifications;
    notifications.addListener (name, [&]
                               { ++calls; });
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (calls.load(), 0);

    // The next pulse still gets through, and only its callback comes: one for the left-over
    // marker would have been posted before it.
    Tazu::GlobalNotifications other;
    other.sendNotification (name);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return calls.load() >= 1; },
                                      2000));
    ASSERT_TRUE (pulseEnds (probe));
    ASSERT_TRUE (TazuTest::pumpPosted());
    EXPECT_EQ (calls.load(), 1);
}
