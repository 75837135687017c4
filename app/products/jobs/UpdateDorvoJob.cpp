#include "UpdateDorvoJob.h"

#include "../ProductLog.h"
#include "../ProductManagerInternal.h"

#include <MultiplexedCurl.h>

ProductManager::UpdateDorvoJob::UpdateDorvoJob (ProductManager& ownerIn)
    : juce::ThreadPoolJob ("UpdateDorvoJob"), owner (&ownerIn), updater (ownerIn.getHost())
{
}

juce::ThreadPoolJob::JobStatus ProductManager::UpdateDorvoJob::runJob()
{
    // A batch starts with new transfers; only the download pool's thread touches them.
    owner->multiCurl.reset();

    if (! updater.checkForUpdates())
        return jobHasFinished;

    if (owner->skipSelfUpdate)
    {
        productlog::write ("Tazu Dorvo is out of date - update it on this machine. Continuing.", productlog::info);
        return jobHasFinished;
    }

    owner->sendError ("Tazu Dorvo is out of date and will now update.");

    for (int waited = 0; waited < 1000 && ! shouldExit(); waited += 50)
        juce::Thread::sleep (50);

    if (! shouldExit())
        updater.updateNow ([this]
                           { return shouldExit(); });

    // Whether or not the installer started, nothing of this batch is downloaded by an
    // outdated application. Cancelling removes download jobs, so it runs on the message
    // thread, after this job.
    owner->post ([] (ProductManager& manager)
                 { manager.cancelAll (false); });
    return jobHasFinished;
}
