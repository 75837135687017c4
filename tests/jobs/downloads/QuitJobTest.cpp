/*
 * Checks that a quit asked of the manager reaches the application later, as a single request on
 * the message thread, and not from inside the call.
 */
#include "ManagerFixture.h"

namespace
{
/** Stands in for the running application and counts the quit requests. */
struct CountingApplication : juce::JUCEApplicationBase
{
    int quitRequests = 0;
    // Starts true and is only ever combined with "and", so one request from another thread leaves
    // it false for good.
    bool onMessageThread = true;

    const juce::String getApplicationName() override { return "test"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override
    {
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        ++quitRequests;
    }
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
} // namespace

TEST_F (ManagerTest, QuitAsksTheApplicationOnTheMessageThreadOnceThePoolReachesIt)
{
    // Constructing the object registers it as JUCE's current application, so it has to exist
    // before quit() is called.
    CountingApplication app;
    manager->quit();
    EXPECT_EQ (app.quitRequests, 0); // never at once
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return app.quitRequests == 1; },
                                      5000));
    EXPECT_TRUE (app.onMessageThread);
}
