/*
 * Runs the elevated session's launch path against the helper program, without asking for
 * elevation. makeHelperSession hands a launcher to a new session and leaves the test a pointer to
 * it. Each process started is wrapped, so that its state at the moment of release lands in a flag
 * shared with the launcher.
 */
#pragma once

#include "CoreTestSupport.h"
#include "ElevatedSession.h"
#include "platform/ElevationLauncher.h"

#include <atomic>
#include <functional>
#include <memory>

namespace CoreTest
{
/** Starts the helper program in place of the elevated instance, directly; counts the
    launches and can rewrite the arguments. */
class HelperLauncher : public Tazu::ElevationLauncher
{
public:
    // Counted before the start is tried, so launches that give no process count as well.
    std::atomic<int> launches { 0 };
    // While empty, the arguments pass through unchanged.
    std::function<juce::StringArray (juce::StringArray)> rewrite;
    // Shared with the wrapped processes, so a wrapper can still write it after the launcher is
    // gone. Each new process sets it back to false.
    std::shared_ptr<std::atomic<bool>> lastEndedAtRelease = std::make_shared<std::atomic<bool>> (false);

    Launch launch (const juce::File&, const juce::StringArray& arguments) override
    {
        ++launches;
        auto launched = Tazu::ElevationLauncher::createDirect()->launch (helper(), rewrite ? rewrite (arguments) : arguments);
        if (launched.process != nullptr)
            launched.process = std::make_unique<Watched> (std::move (launched.process), lastEndedAtRelease);
        return launched;
    }

private:
    // Records whether the process had ended by the time the session let go of it.
    struct Watched : Tazu::LaunchedProcess
    {
        Watched (std::unique_ptr<Tazu::LaunchedProcess> p, std::shared_ptr<std::atomic<bool>> flag)
            : inner (std::move (p)), ended (std::move (flag))
        {
            *ended = false;
        }
        // A wait of 0 ms only asks for the state; inner is still alive here, as members are
        // destroyed after this body.
        ~Watched() override { *ended = inner->waitForExit (0); }
        bool isRunning() override { return inner->isRunning(); }
        bool waitForExit (int ms) override { return inner->waitForExit (ms); }
        int getExitCode() override { return inner->getExitCode(); }

        std::unique_ptr<Tazu::LaunchedProcess> inner;
        std::shared_ptr<std::atomic<bool>> ended;
    };
};

// The session owns the launcher; the pointer given back is borrowed and must not be used once the
// session has destroyed it.
inline std::unique_ptr<ElevatedSession> makeHelperSession (HelperLauncher*& launcher, const juce::File& pipeFolder, ElevatedSession::Options options = {})
{
    auto owned = std::make_unique<HelperLauncher>();
    launcher = owned.get();
    return std::make_unique<ElevatedSession> (std::move (owned), helper(), pipeFolder, options);
}
} // namespace CoreTest
