#pragma once

#include "DialogRequest.h"

#include "products/ProductHost.h"

#include <SystemProbes.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Tazu
{
class ModalDialog;
}

/** How the views and controllers reach the world outside them: the application's
    dialogs, the end of the run, the clock, the volumes with their free space, and the
    folder chooser. MainComponent makes the program's one (MainBehaviour) and hands it
    down by reference; tests give a recording one instead. The product layer sees the
    same object as its ProductHost (drives, free space, quit).
    Message thread only, except the ProductHost part (any thread). */
class AppBehaviour : public virtual ProductHost
{
public:
    ~AppBehaviour() override = default;

    //==============================================================================
    // Dialogs

    /** Opens the request's dialog over the MainComponent above its origin, later on the
        message thread (a result never runs before the caller returned); a skipped one, or
        one whose setting is off, is answered later with its last button. Nothing without
        a MainComponent above the origin. */
    virtual void showDialog (DialogRequest request) = 0;

    /** The message dialog; skip answers with the last button without asking. */
    void show (juce::Component& origin,
               const juce::String& title,
               const juce::String& message,
               const juce::String& buttons,
               std::function<void (int)> onResult = {},
               bool skip = false,
               const DialogSubstitutions& substitutions = {});

    /** show, answered with the last (confirming) button when the boolean at settingKey
        in the application settings is false. */
    void confirmDestructive (juce::Component& origin,
                             const juce::String& title,
                             const juce::String& message,
                             const juce::String& buttons,
                             std::function<void (int)> onResult,
                             const juce::String& settingKey,
                             const DialogSubstitutions& substitutions = {});

    /** Title "Error", the message, button "OK". */
    void showError (juce::Component& origin, const juce::String& message);

    /** A dialog made for one answer, shown over the MainComponent above origin and
        deleted after onResult has run. */
    void showOwned (juce::Component& origin, std::unique_ptr<Tazu::ModalDialog> dialog, std::function<void (int)> onResult);

    //==============================================================================
    // The clock

    /** The wall-clock time. */
    virtual juce::Time now() = 0;

    //==============================================================================
    // Volumes (free space and the content drives are ProductHost's)

    /** A volume's total size and free bytes; total 0 when it cannot be read. */
    struct VolumeSize
    {
        juce::int64 totalBytes = 0;
        juce::int64 freeBytes = 0;
    };

    /** The size of the volume that holds a folder. */
    virtual VolumeSize volumeSize (const juce::File& folder) = 0;

    /** The mounted volumes that may hold content. */
    virtual juce::Array<Tazu::Drives::Volume> volumes() = 0;

    /** The drives a content folder may be moved to: drivesOf (volumes()). */
    juce::Array<DriveInfo> drives() { return drivesOf (volumes()); }

    //==============================================================================
    // The folder chooser

    /** One question for a folder. answer runs the asker's callback (while it still
        wants it); an empty file is a cancel. */
    struct FolderRequest
    {
        juce::String title;
        juce::File initialFolder;
        int flags = 0;
        std::function<void (const juce::File&)> answer;
    };

    /** Asks for a folder; the answer arrives later on the message thread. A second
        question while one is open replaces it. */
    virtual void chooseFolder (FolderRequest request) = 0;
};
