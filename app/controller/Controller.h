#pragma once

#include "VersionHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AppBehaviour;
class ProductManager;

/** Stands between the views and ProductManager for every action on one product (from a
    product card, the plug-in header or its menu) and for the two content-folder changes of
    the settings page: it decides whether the action needs a question first (category,
    development state, status, "/confirmDestructive"), asks it through the application's
    dialog and then calls the matching ProductManager operation.

    The dialog origin is the application's MainComponent (any component below it works
    too); the questions go through the application's behaviour from there. The product
    version history is fetched off the message thread and shown over the origin's
    top-level component.

    Message thread only. */
class Controller
{
public:
    Controller (juce::Component& dialogOrigin, AppBehaviour& behaviour, ProductManager& manager);
    ~Controller();

    /** A click on a product to download or update: "Install All?" for a plug-in with
        missing expansions, "Update" for an expansion in development, else queued at once. */
    void download (int productId);
    /** "Uninstall" (behind "/confirmDestructive" unless the product is in development). */
    void deleteProduct (int productId);
    /** A deep verification with repair; an expansion in development asks first. */
    void deepVerify (int productId);
    /** The product's version history in a dialog, or the connection error. */
    void versionHistory (int productId);
    /** Stops a product's download (asking behind "/confirmDestructive" while it is queued
        or downloading; the queue's progress display is paused while it asks). */
    void cancelDownload (int productId);
    /** An error dialog with the message. */
    void showError (const juce::String& message);
    /** Moves a family's content to another folder (access checks and the move job are the
        manager's). */
    void moveContentFolder (const juce::String& family, const juce::String& folder);
    /** Uses another folder for a family's content without moving it: stops every job,
        sets the folder (creating its folders) and logs the access the program has there. */
    void setContentFolder (const juce::String& family, const juce::String& folder);

    /** The shared normalisation of the two content-folder operations: the family before its
        first ":", the folder with forward slashes and exactly one trailing "/". */
    struct FolderArguments
    {
        juce::String family;
        juce::String folder;
    };
    static FolderArguments normaliseFolderArguments (const juce::String& family, const juce::String& folder);

    /** The application's behaviour, for the views that act through the controller. */
    AppBehaviour& getBehaviour() noexcept { return behaviour; }

    /** The version-history request and dialog (tests look at it). */
    VersionHistory& getVersionHistory() noexcept { return history; }

private:
    bool isKnown (int productId) const;

    juce::Component& origin;
    AppBehaviour& behaviour;
    ProductManager& manager;
    VersionHistory history;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Controller)
    JUCE_DECLARE_NON_COPYABLE (Controller)
};
