#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <thread>

/** Sets up the HTTP library's process-wide state (curl, OpenSSL) on a thread of its own,
    so that it overlaps the first contact with the display; whoever takes a share of the
    library meanwhile waits for it to be ready. The set-up lasts while this object or any
    other share of the library lives; the destructor waits for the thread. Made and used
    on one thread (start-up's). */
class HttpLibraryWarmUp
{
public:
    HttpLibraryWarmUp();
    ~HttpLibraryWarmUp();

    /** Waits for the set-up and returns the share it took (never null). */
    std::shared_ptr<void> wait();

private:
    std::shared_ptr<void> share; // written by the thread, read after joining it
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HttpLibraryWarmUp)
};
