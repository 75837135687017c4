#pragma once

#include "ContentDrives.h"

#include <juce_core/juce_core.h>

#include <vector>

/** What the product layer needs from the program around it: the drives that may hold
    content folders, the free space of a folder's volume, and the end of the run. The
    application's behaviour object (app/AppBehaviour.h) is one; system() is the plain one
    for a product manager or updater made without an application. Any thread may call
    contentDrives and freeBytes; quit may be asked from any thread. */
class ProductHost
{
public:
    virtual ~ProductHost() = default;

    /** The mounted drives that may hold content folders, with their free space. */
    virtual std::vector<ContentDrives::Drive> contentDrives() = 0;

    /** Free bytes this user may use on the volume of the folder (or of its nearest
        existing parent); 0 when that cannot be told. */
    virtual juce::int64 freeBytes (const juce::File& folder) = 0;

    /** Ends the run with a return value (the framework's quit). */
    virtual void quit (int returnValue) = 0;

    /** The real drives and the framework's quit. */
    static ProductHost& system();

protected:
    /** The implementations system() uses, for a subclass that keeps them. */
    static std::vector<ContentDrives::Drive> systemContentDrives();
    static juce::int64 systemFreeBytes (const juce::File& folder);
    static void systemQuit (int returnValue);
};
