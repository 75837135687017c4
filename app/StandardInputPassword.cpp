/*
 * Moves a blocking line read off the message thread and posts the result back.
 */
#include "StandardInputPassword.h"

#include "CommandLineOptions.h"

#include <juce_events/juce_events.h>

#include <thread>

// input is captured by reference and nothing joins the thread, so the stream must outlive the
// read, as std::cin does.
void StandardInputPassword::read (std::istream& input, std::function<void (juce::String)> onMessageThread)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::thread ([&input, callback = std::move (onMessageThread)]() mutable
                 {
                     auto line = CommandLineOptions::readPasswordLine (input);
                     juce::MessageManager::callAsync ([callback = std::move (callback), line]() mutable
                                                      {
                                                          callback (line);
                                                          line.clear(); });
                     line.clear(); })
        .detach();
}
