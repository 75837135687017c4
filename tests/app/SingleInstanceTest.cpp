/*
 * Starts the real program as child processes and checks how it behaves while the lock "Tazu_Dorvo"
 * is taken. Three tests hold that lock in the test process, and one lets a first child take it. A
 * plain second start must end with code 0, while the two command-line roles do their work beside
 * the holder. A missing data folder serves as the sign that no window was made.
 */
#include "AppTestSupport.h"

#include <platform/InstanceLock.h>
#include <platform/NamedMutex.h>

#include <unistd.h>

namespace
{
class SingleInstanceTest : public AppTest::Fixture
{
protected:
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A failed start therefore shows up again in the caller's wait.
    static std::unique_ptr<juce::ChildProcess> start()
    {
        auto process = std::make_unique<juce::ChildProcess>();
        // Output goes nowhere, so a chatty child never blocks on a full pipe.
        EXPECT_TRUE (process->start (juce::StringArray { TAZU_DORVO_EXECUTABLE }, 0));
        return process;
    }

    // Tests the condition before the clock, so it runs at least once even with a timeout of 0. The
    // 20 ms sleep can carry the wait slightly past the limit.
    static bool waitFor (std::function<bool()> condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::sleep (20);
        }
        return true;
    }
};
} // namespace

TEST_F (SingleInstanceTest, ASecondStartEndsAtOnceWithoutAWindow)
{
    Tazu::InstanceLock held ("Tazu_Dorvo");
    ASSERT_TRUE (held.enter (0));

    auto second = start();
    // Declared after the process object, so it is destroyed first, while that object still exists.
    AppTest::KillOnExit reaper (*second);
    ASSERT_TRUE (second->waitForProcessToFinish (15000));
    EXPECT_EQ (second->getExitCode(), 0u);

    // The main window opens the data folder's settings file; a second instance never gets there.
    EXPECT_FALSE (AppInfo::applicationDataFolder().exists());
    EXPECT_FALSE (Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"));
}

TEST_F (SingleInstanceTest, TwoRealProcessesOnlyTheFirstRuns)
{
    auto first = start();
    AppTest::KillOnExit firstReaper (*first);
    ASSERT_TRUE (waitFor ([]
                          { return Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"); },
                          15000));
    // Both signs are awaited before the second start: the mutex shows the first process is up, and
    // the file must exist for its time to serve as a baseline.
    ASSERT_TRUE (waitFor ([this]
                          { return dataFile ("settings.json").existsAsFile(); },
                          15000));
    const auto settingsBefore = dataFile ("settings.json").getLastModificationTime();

    auto second = start();
    AppTest::KillOnExit secondReaper (*second);
    ASSERT_TRUE (second->waitForProcessToFinish (15000));
    EXPECT_EQ (second->getExitCode(), 0u);
    EXPECT_TRUE (first->isRunning());
    EXPECT_EQ (dataFile ("settings.json").getLastModificationTime(), settingsBefore);

    // The lock dies with its holder: no stale lock file keeps the next start out.
    first->kill();
    ASSERT_TRUE (first->waitForProcessToFinish (5000));
    Tazu::InstanceLock lock ("Tazu_Dorvo");
    // Retried for up to 5 s, since the lock need not be free the instant the process is gone.
    EXPECT_TRUE (waitFor ([&]
                          { return lock.enter (0); },
                          5000));
    EXPECT_FALSE (Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"));
}

TEST_F (SingleInstanceTest, TheElevatedBatchRoleRunsBesideARunningInstanceWithoutAWindow)
{
    Tazu::InstanceLock held ("Tazu_Dorvo"); // as if a normal instance ran
    ASSERT_TRUE (held.enter (0));

    TazuTest::TempFolder temp;
    const auto marker = temp / "ran";
    const auto script = temp / "batch.sh";
    // Exit code 3 tells the batch's own result from an ordinary 0.
    ASSERT_TRUE (script.replaceWithText ("touch '" + marker.getFullPathName() + "'\nexit 3\n", false, false, nullptr));

    juce::ChildProcess role;
    AppTest::KillOnExit reaper (role);
    // One command string, so the quotes keep paths with spaces whole.
    ASSERT_TRUE (role.start ("\"" TAZU_DORVO_EXECUTABLE "\" --elevatedfilecopy \"" + script.getFullPathName() + "\"", 0));
    ASSERT_TRUE (role.waitForProcessToFinish (30000));

    EXPECT_FALSE (AppInfo::applicationDataFolder().exists()); // no window was made
    EXPECT_TRUE (held.isHeld());
    if (::geteuid() == 0) // elevation is a direct start for root; others get a prompt
    {
        EXPECT_TRUE (marker.existsAsFile());
        EXPECT_EQ (role.getExitCode(), 3u); // the batch's exit code is the program's
    }
}

TEST_F (SingleInstanceTest, TheElevatedSessionRoleEndsWithoutAWindowWhenNoOneAnswers)
{
    Tazu::InstanceLock held ("Tazu_Dorvo");
    ASSERT_TRUE (held.enter (0));

    juce::ChildProcess role;
    AppTest::KillOnExit reaper (role);
    // Nobody here creates the named pipe, so the role has to give up by itself within 30 s.
    ASSERT_TRUE (role.start (juce::StringArray { TAZU_DORVO_EXECUTABLE, "--elevatedsession", "no_such_pipe", "token" }, 0));
    ASSERT_TRUE (role.waitForProcessToFinish (30000));
    EXPECT_FALSE (AppInfo::applicationDataFolder().exists());
}
