#pragma once

#include "../ProductManager.h"

/** Quits the application once the general pool reaches it: asks the running
    application, on the message thread 50 ms later, whether it may quit.
    Threads: made on the message thread, runs on the general pool. */
class ProductManager::QuitJob : public juce::ThreadPoolJob
{
public:
    QuitJob();

    JobStatus runJob() override;
};
