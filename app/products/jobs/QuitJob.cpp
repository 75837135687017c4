/*
 * Passes the quit request to a JUCE timer, so the job ends at once.
 */
#include "QuitJob.h"

ProductManager::QuitJob::QuitJob() : juce::ThreadPoolJob ("QuitJob") {}

juce::ThreadPoolJob::JobStatus ProductManager::QuitJob::runJob()
{
    juce::Timer::callAfterDelay (50,
                                 []
                                 {
                                     // The application object may be gone when the timer fires;
                                     // then nothing happens.
                                     if (auto* app = juce::JUCEApplicationBase::getInstance())
                                         app->systemRequestedQuit();
                                 });
    return jobHasFinished;
}
