/*
 * Starts and stops the content service inside the test process, checking that neither step hangs
 * and that a stopped service can serve again. Each test creates a watchdog first, whose thread
 * ends the whole process once 60 seconds have passed. Being declared first, the watchdog is
 * destroyed last, so the service's shutdown in its destructor is timed as well.
 */
#include "HttpsClient.h"
#include "testing/TestService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace ServiceTest;
using TazuService::TestService;

namespace
{
/** Ends the process when a step hangs, so the suite fails instead of blocking. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
                  {
                      auto end = std::chrono::steady_clock::now() + limit;
                      while (! done && std::chrono::steady_clock::now() < end)
                          std::this_thread::sleep_for (std::chrono::milliseconds (20));
                      if (! done)
                      {
                          std::fprintf (stderr, "content service start/stop hung\n");
                          // _Exit runs no destructors or exit handlers, which could block on the
                          // very hang being reported.
                          std::_Exit (3);
                      } })
    {
    }

    ~Watchdog()
    {
        done = true;
        thread.join();
    }

private:
    // Declared before the thread: members are built in this order, and the thread reads the flag
    // as soon as it starts.
    std::atomic<bool> done { false };
    std::thread thread;
};
} // namespace

TEST (ServiceLifecycleTest, StopRightAfterStartReturnsWithBothListeners)
{
    Watchdog watchdog { std::chrono::seconds (60) };
    TestService::Options options;
    options.setEnvironment = false;
    options.config.alsoIpv6 = true;
    for (int i = 0; i < 40; ++i)
    {
        // Destroyed at the end of each pass with no request made, so the stop follows straight on
        // the start.
        TestService svc { options };
        ASSERT_TRUE (svc.ok()) << svc.error();
    }
}

TEST (ServiceLifecycleTest, ServesAgainAfterARestartOnBothAddresses)
{
    Watchdog watchdog { std::chrono::seconds (60) };
    TestService::Options options;
    options.setEnvironment = false;
    TestService svc { options };
    ASSERT_TRUE (svc.ok()) << svc.error();
    svc->stop();
    EXPECT_FALSE (svc->isRunning());
    std::string error;
    ASSERT_TRUE (svc->start (&error)) << error;
    auto r = fetch (svc.versionUrl() + "/login/dorvo/", {});
    ASSERT_EQ (r.code, CURLE_OK) << r.error;
    auto r6 = fetch ("https://[::1]:" + std::to_string (svc.port()) + "/login/dorvo/", {});
    // Only a failed connection counts as a missing IPv6 loopback; other errors fail the test
    // below.
    if (r6.code == CURLE_COULDNT_CONNECT)
        GTEST_SKIP() << "no IPv6 loopback here";
    EXPECT_EQ (r6.code, CURLE_OK) << r6.error;
    EXPECT_EQ (r6.status, r.status);
}
