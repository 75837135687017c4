// Plays a plug-in host with a running plug-in of one family: answers the family's
// "is it running" question with "com.tazu.dorvo.is_running_yes" after a delay (or never)
// and records the questions and the family's new-content notifications.
//
//   tazu_plugin_host_helper <family key> <answer delay ms, -1: never> <record file> <lifetime ms>
//
// The record file gets one line per event: "ready", "asked", "answered", "new_content".

#include <GlobalNotifications.h>

#include <juce_events/juce_events.h>

namespace
{
void record (const juce::File& file, const juce::String& line)
{
    file.appendText (line + "\n", false, false, nullptr);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
        return 2;

    const juce::String family = juce::String (argv[1]).toLowerCase();
    const int answerDelayMs = juce::String (argv[2]).getIntValue();
    const juce::File log { juce::String (argv[3]) };
    const int lifetimeMs = juce::String (argv[4]).getIntValue();

    juce::ScopedJuceInitialiser_GUI juce;
    {
        Tazu::GlobalNotifications notifications;

        notifications.addListener ("com.tazu." + family + ".ask_is_running", [&]
                                   {
                                       record (log, "asked");
                                       if (answerDelayMs < 0)
                                           return;
                                       juce::Timer::callAfterDelay (answerDelayMs, [&]
                                                                    {
                                                                        notifications.sendNotification ("com.tazu.dorvo.is_running_yes");
                                                                        record (log, "answered");
                                                                    }); });
        notifications.addListener ("com.tazu." + family + ".new_content", [&]
                                   { record (log, "new_content"); });

        record (log, "ready");
        juce::MessageManager::getInstance()->runDispatchLoopUntil (lifetimeMs);
    }
    return 0;
}
