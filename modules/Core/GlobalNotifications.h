#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Tazu
{
/** Named notifications without payload between processes of the machine ("com.tazu....").
    A send pulses the named event for 500 ms; every listener of the name, in any
    process, runs its callback once per pulse on the message thread. A pulse outlasts
    the object and the process that sent it, so neither waits for its end.
    Threads: the public operations from any thread (one lock guards the maps); each
    sender and receiver has its own thread; callbacks run on the message thread only. */
class GlobalNotifications
{
public:
    GlobalNotifications();

    /** Events live in this folder instead of the default one. Tests only. */
    explicit GlobalNotifications (const juce::File& eventFolder);

    ~GlobalNotifications();

    /** Pulses the name once; sends during a pulse merge into it. */
    void sendNotification (const juce::String& name);

    /** Listens to the name; an earlier listener of the name is replaced and stopped. */
    void addListener (const juce::String& name, std::function<void()> callback);

    /** Stops listening to the name, if anyone listens. */
    void removeListener (const juce::String& name);

    class Impl;

private:
    std::unique_ptr<Impl> impl;
    JUCE_DECLARE_NON_COPYABLE (GlobalNotifications)
};
} // namespace Tazu
