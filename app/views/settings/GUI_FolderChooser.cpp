#include "GUI_FolderChooser.h"

#include <BuildSettings.h>
#include <Utf8Text.h>

#include <cstdlib>

namespace
{
GUI_FolderChooser::Handler& testHandler()
{
    static GUI_FolderChooser::Handler handler;
    return handler;
}
} // namespace

GUI_FolderChooser::GUI_FolderChooser() = default;

GUI_FolderChooser::~GUI_FolderChooser()
{
    *alive = false;
}

int GUI_FolderChooser::chooserFlags()
{
    return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
}

void GUI_FolderChooser::setHandlerForTesting (Handler handler)
{
    testHandler() = std::move (handler);
}

void GUI_FolderChooser::launch (const juce::String& title, const juce::File& initialFolder, std::function<void (const juce::File&)> onChosen)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::weak_ptr<bool> guard = alive;
    auto deliver = [guard, onChosen] (const juce::File& result)
    {
        if (auto living = guard.lock(); living != nullptr && *living && onChosen)
            onChosen (result);
    };

    if (auto& handler = testHandler())
    {
        Request request { title, initialFolder, chooserFlags(), deliver };
        juce::MessageManager::callAsync ([handler, request]
                                         { handler (request); });
        return;
    }

    // A test build driven from outside answers every chooser with one folder.
    if (Tazu::BuildSettings::isTestBuild())
        if (const char* folder = std::getenv ("TAZU_TEST_FOLDER_CHOICE"); folder != nullptr)
        {
            juce::MessageManager::callAsync ([deliver, result = juce::File (Tazu::Utf8Text::fromCString (folder))]
                                             { deliver (result); });
            return;
        }

    chooser = std::make_unique<juce::FileChooser> (title, initialFolder, juce::String(), true);
    chooser->launchAsync (chooserFlags(), [guard, deliver] (const juce::FileChooser& finished)
                          {
                              if (guard.expired())
                                  return;
                              const auto result = finished.getResult();
                              deliver (result); });
}
