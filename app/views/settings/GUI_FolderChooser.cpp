/*
 * Passes a folder request to the application's behaviour and hands the answer back only while the
 * chooser lives.
 */
#include "GUI_FolderChooser.h"

GUI_FolderChooser::GUI_FolderChooser (AppBehaviour& behaviourIn) : behaviour (behaviourIn) {}

GUI_FolderChooser::~GUI_FolderChooser()
{
    *alive = false;
}

int GUI_FolderChooser::chooserFlags()
{
    return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
}

void GUI_FolderChooser::launch (const juce::String& title, const juce::File& initialFolder, std::function<void (const juce::File&)> onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::weak_ptr<bool> guard = alive;
    // Holds the flag weakly, so a pending request does not keep it alive and a late answer is
    // dropped.
    auto deliver = [guard, onChosen] (const juce::File& result)
    {
        if (auto living = guard.lock(); living != nullptr && *living && onChosen)
            onChosen (result);
    };
    behaviour.chooseFolder ({ title, initialFolder, chooserFlags(), std::move (deliver) });
}
