#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace Tazu
{

/** The session's request to end the program: on Windows the system asks the application
    to quit when the user logs off; on Linux that request arrives as SIGTERM, SIGINT or
    SIGHUP. While an object of this class lives, those signals call the function on the
    message thread instead of killing the process (the third signal still ends it). One
    object at a time; the previous handlers come back when it goes.
    Threads: made and destroyed on the message thread; a watcher thread of its own waits
    for the signals. */
class QuitSignals : private juce::Thread
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals() override;

    bool isActive() const noexcept { return active; }

private:
    void run() override;

    std::shared_ptr<std::function<void()>> callback;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};

} // namespace Tazu
