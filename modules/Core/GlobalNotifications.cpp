#include "GlobalNotifications.h"

#include "platform/NamedEvent.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <map>

namespace Tazu
{
namespace
{
    constexpr int pulseMs = 500;
    constexpr int senderWaitMs = 600;
} // namespace

class GlobalNotifications::Impl
{
public:
    explicit Impl (const juce::File& folder) : eventFolder (folder) {}

    ~Impl()
    {
        const juce::ScopedLock sl (lock);
        senders.clear();
        receivers.clear();
    }

    // Holds the event set for one pulse on its own thread. Destroyed mid-pulse, it hands
    // the rest of the pulse to a holder that outlives it, so an ending process is not held up.
    // pulse() and the destructor from the owner's thread (under the maps' lock), run() on its own.
    class Sender : private juce::Thread
    {
    public:
        Sender (const juce::String& name, const juce::File& folder)
            : juce::Thread ("GlobalNotifications::Impl::Sender"), event (name, folder)
        {
        }

        ~Sender() override
        {
            ending.signal();
            stopThread (senderWaitMs);
            event.reset();
        }

        void pulse()
        {
            if (event.isValid())
                startThread(); // does nothing while a pulse runs
        }

    private:
        void run() override
        {
            if (! event.set())
                return;
            const auto end = juce::Time::getMillisecondCounterHiRes() + pulseMs;
            ending.wait (pulseMs);
            const auto left = (int) std::ceil (end - juce::Time::getMillisecondCounterHiRes());
            if (left > 0 && ! event.keepSetFor (left))
                juce::Thread::sleep (left); // no holder: the pulse completes here
            event.reset();
        }

        NamedEvent event;
        juce::WaitableEvent ending;
    };

    // Waits for pulses of one name and posts the callback once per pulse.
    class Recver : private juce::Thread
    {
    public:
        Recver (const juce::String& name, const juce::File& folder, std::function<void()> cb)
            : juce::Thread ("GlobalNotifications::Impl::Recver"), waiter (name, folder), callback (std::move (cb))
        {
            if (waiter.isValid())
                startThread();
        }

        ~Recver() override
        {
            signalThreadShouldExit();
            waiter.stop();
            stopThread (2000);
        }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                if (waiter.waitForEventOrStop() != NamedEventWaiter::Result::set)
                    return;

                auto copy = callback;
                juce::MessageManager::callAsync ([copy]
                                                 {
                    if (copy)
                        copy(); });

                // One pulse wakes us once: the next wait starts as soon as it ended, so a
                // pulse sent at any time after it is heard too.
                if (waiter.waitForResetOrStop())
                    return;
            }
        }

        NamedEventWaiter waiter;
        std::function<void()> callback;
    };

    juce::CriticalSection lock;
    juce::File eventFolder;
    std::map<juce::String, std::unique_ptr<Sender>> senders;
    std::map<juce::String, std::unique_ptr<Recver>> receivers;
};

GlobalNotifications::GlobalNotifications() : GlobalNotifications (NamedEvent::defaultFolder()) {}

GlobalNotifications::GlobalNotifications (const juce::File& eventFolder) : impl (std::make_unique<Impl> (eventFolder)) {}

GlobalNotifications::~GlobalNotifications() = default;

void GlobalNotifications::sendNotification (const juce::String& name)
{
    const juce::ScopedLock sl (impl->lock);
    auto& sender = impl->senders[name];
    if (sender == nullptr)
        sender = std::make_unique<Impl::Sender> (name, impl->eventFolder);
    sender->pulse();
}

void GlobalNotifications::addListener (const juce::String& name, std::function<void()> callback)
{
    auto receiver = std::make_unique<Impl::Recver> (name, impl->eventFolder, std::move (callback));
    std::unique_ptr<Impl::Recver> previous;
    {
        const juce::ScopedLock sl (impl->lock);
        previous = std::exchange (impl->receivers[name], std::move (receiver));
    }
    // stopped outside the lock
}

void GlobalNotifications::removeListener (const juce::String& name)
{
    std::unique_ptr<Impl::Recver> removed;
    {
        const juce::ScopedLock sl (impl->lock);
        if (auto found = impl->receivers.find (name); found != impl->receivers.end())
        {
            removed = std::move (found->second);
            impl->receivers.erase (found);
        }
    }
}
} // namespace Tazu
