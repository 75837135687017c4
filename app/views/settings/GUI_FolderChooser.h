#pragma once

#include "AppBehaviour.h"

#include <functional>
#include <memory>

/** Asks the user for one folder through the application's behaviour (JUCE's native
    chooser in open mode, folders selectable, no patterns). The answer, an empty
    juce::File when the user cancelled, arrives on the message thread and only while this
    object exists. Message thread only. */
class GUI_FolderChooser
{
public:
    explicit GUI_FolderChooser (AppBehaviour& behaviour);
    ~GUI_FolderChooser();

    /** Opens the chooser; a second call while one is open replaces it. */
    void launch (const juce::String& title, const juce::File& initialFolder, std::function<void (const juce::File&)> onChosen);

    /** The chooser's flags: open mode with folders selectable. */
    static int chooserFlags();

private:
    AppBehaviour& behaviour;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (GUI_FolderChooser)
};
