/*
 * Gives tests scratch folders below HOME and ways to run the message loop by hand. Both pumpPosted
 * and pump are built on pumpUntil, which alternates checking a predicate with 5 ms slices of
 * dispatching.
 */
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace TazuTest
{

juce::File sandboxHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

TempFolder::TempFolder()
{
    folder = sandboxHome().getChildFile ("tmp").getNonexistentChildFile ("t", {}, false);
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

bool pumpUntil (std::function<bool()> predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Checked first, so a predicate that already holds returns without dispatching anything.
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

bool pumpPosted (int timeoutMs)
{
    // Shared ownership keeps the flag alive if the message arrives after the time-out has ended
    // this call.
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived]
                                     { *arrived = true; });
    return pumpUntil ([arrived]
                      { return arrived->load(); },
                      timeoutMs);
}

void pump (int milliseconds)
{
    pumpUntil ([]
               { return false; },
               milliseconds);
}

} // namespace TazuTest
