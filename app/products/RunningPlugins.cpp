/*
 * Finds out whether a plugin of a family is running by sending a notification and waiting briefly
 * for the answer. The blocking isPluginRunning does the asking and must stay off the message
 * thread, which delivers the answer. The two callback versions therefore run it on a Worker held
 * by queryThreads and pass the result back through the message thread.
 */
#include "ProductManager.h"

#include "ProductManagerInternal.h"

#include <GlobalNotifications.h>

namespace
{
constexpr const char* answerName = "com.tazu.dorvo.is_running_yes";
constexpr int answerSleeps = 3;
constexpr int answerSleepMs = 50;

juce::String askName (const juce::String& family)
{
    return "com.tazu." + family.toLowerCase() + ".ask_is_running";
}
} // namespace

namespace
{
/** One asynchronous query: runs its work once, then ends. */
class Worker : public juce::Thread
{
public:
    explicit Worker (std::function<void()> workIn) : juce::Thread ("PluginRunningQuery"), work (std::move (workIn)) {}
    // Waits without a time limit, and does so here because run still uses the work member, which
    // is destroyed right after this body.
    ~Worker() override { stopThread (-1); }

    void run() override { work(); }

private:
    std::function<void()> work;
};
} // namespace

ProductManager::QueryThreads::~QueryThreads()
{
    const juce::ScopedLock sl (lock);
    workers.clear(); // each waits for its query (at most a few 150 ms questions)
}

void ProductManager::QueryThreads::start (std::function<void()> work)
{
    const juce::ScopedLock sl (lock);
    // Finished workers are removed at each start, so the list holds little more than the running
    // queries.
    workers.erase (std::remove_if (workers.begin(), workers.end(), [] (const auto& w)
                                   { return ! w->isThreadRunning(); }),
                   workers.end());
    workers.push_back (std::make_unique<Worker> (std::move (work)));
    workers.back()->startThread();
}

bool ProductManager::isPluginRunning (const juce::String& family)
{
    jassert (! isMessageThread()); // the answer is delivered on the message thread

    // Shared with the callback, which may arrive after this call has returned.
    auto answered = std::make_shared<std::atomic<bool>> (false);
    // The listener is in place before the question goes out; an answer that came in between would
    // otherwise be lost.
    notifications->addListener (answerName, [answered]
                                { answered->store (true); });
    notifications->sendNotification (askName (family));

    // Ends at the first sleep that finds an answer, so only a silent family costs the full 3 x 50
    // = 150 ms.
    for (int i = 0; i < answerSleeps && ! answered->load(); ++i)
        juce::Thread::sleep (answerSleepMs);

    notifications->removeListener (answerName);
    return answered->load();
}

void ProductManager::isPluginRunning (const juce::String& family, std::function<void (bool)> callback)
{
    // The weak reference is taken here, on the calling thread, and tested on the message thread
    // just before the callback, which is dropped if the manager is gone.
    queryThreads.start ([this, weak = juce::WeakReference<ProductManager> (this), family, callback = std::move (callback)]
                        {
                            const auto running = isPluginRunning (family);
                            juce::MessageManager::callAsync ([weak, callback, running]
                                                             {
                                                                 if (weak.get() != nullptr && callback)
                                                                     callback (running);
                                                             }); });
}

void ProductManager::isAnyPluginRunning (std::function<void (const juce::String&, bool)> callback)
{
    // The families are copied now, so the worker does not read the member while it may change.
    queryThreads.start ([this, weak = juce::WeakReference<ProductManager> (this), asked = families, callback = std::move (callback)]
                        {
                            juce::String found;
                            // Asked one after another up to the first that answers: four silent
                            // families take about 600 ms and give an empty name with false.
                            for (const auto& family : asked)
                            {
                                if (isPluginRunning (family))
                                {
                                    found = family;
                                    break;
                                }
                            }
                            juce::MessageManager::callAsync ([weak, callback, found]
                                                             {
                                                                 if (weak.get() != nullptr && callback)
                                                                     callback (found, found.isNotEmpty());
                                                             }); });
}
