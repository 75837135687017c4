// How an idle worker thread waits, read from Linux's /proc.

#include <TestEnvironment.h>
#include <WorkerPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
/** The futex wait a thread is blocked in, from /proc: its timeout argument, or "" when the
    thread is not waiting on a futex now. */
juce::String futexTimeoutOf (pid_t tid)
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/task/" + juce::String (tid) + "/syscall").loadFileAsString(), " ", "");
    if (fields.size() < 5 || fields[0] != juce::String (SYS_futex))
        return {};
    return fields[4];
}

TEST (WorkerPool, AnIdleThreadBlocksWithoutATimeout)
{
    std::atomic<pid_t> tid { 0 };
    Tazu::WorkerPool pool ("test pool", 1, juce::Thread::Priority::normal);
    pool.addJob ([&tid]
                 { tid = (pid_t)::syscall (SYS_gettid); });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return tid.load() != 0 && pool.getNumJobs() == 0; }));

    // JUCE's pool threads wait 500 ms at a time (a timeout pointer in the futex call).
    juce::String timeout;
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return (timeout = futexTimeoutOf (tid.load())).isNotEmpty(); }))
        << "the idle thread never blocked on a futex";
    EXPECT_EQ (timeout, "0x0");

    // Still there to run the next job.
    std::atomic<bool> ran { false };
    pool.addJob ([&ran]
                 { ran = true; });
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ran.load(); }));
}
} // namespace
