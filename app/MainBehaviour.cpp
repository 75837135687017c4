/*
 * Connects the abstract behaviour to the running program. Dialog requests go to the MainComponent
 * found from their origin, while time, volumes and folder choices go to JUCE and the system
 * helpers. Answers come back through the callbacks carried by the request.
 */
#include "MainBehaviour.h"

#include "MainComponent.h"

#include <BuildSettings.h>
#include <Utf8Text.h>

#include <cstdlib>

MainBehaviour::MainBehaviour() = default;
MainBehaviour::~MainBehaviour() = default;

// A ready-made dialog takes precedence, and the request's title, message and buttons are then not
// read. With a settingKey the setting decides whether to ask and request.skip is not passed on;
// without one, skip is.
void MainBehaviour::showDialog (DialogRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (request.ownDialog != nullptr)
    {
        if (auto* main = MainComponent::findFrom (request.origin))
            main->showOwnedDialog (std::move (request.ownDialog), std::move (request.onResult));
        return;
    }

    // The helpers find the MainComponent above the origin (nothing is shown without one)
    // and apply the confirmation setting.
    if (request.settingKey.has_value())
        MainComponent::confirmDestructiveFrom (request.origin, request.title, request.message, request.buttons, std::move (request.onResult), request.settingKey, request.substitutions);
    else
        MainComponent::showDialogFrom (request.origin, request.title, request.message, request.buttons, std::move (request.onResult), request.skip, request.substitutions);
}

juce::Time MainBehaviour::now()
{
    return juce::Time::getCurrentTime();
}

AppBehaviour::VolumeSize MainBehaviour::volumeSize (const juce::File& folder)
{
    return { folder.getVolumeTotalSize(), folder.getBytesFreeOnVolume() };
}

juce::Array<Tazu::Drives::Volume> MainBehaviour::volumes()
{
    return Tazu::Drives::listVolumes();
}

void MainBehaviour::chooseFolder (FolderRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A test build driven from outside answers every chooser with one folder.
    if (Tazu::BuildSettings::isTestBuild())
        if (const char* folder = std::getenv ("TAZU_TEST_FOLDER_CHOICE"); folder != nullptr)
        {
            // Posted rather than called, so the answer arrives after chooseFolder has returned, as
            // it does with the real chooser. The lambda owns copies because the request is gone by
            // then.
            juce::MessageManager::callAsync ([answer = request.answer, result = juce::File (Tazu::Utf8Text::fromCString (folder))]
                                             { answer (result); });
            return;
        }

    // The chooser has to outlive this call while its window is open, hence the member; a further
    // request replaces it. A cancelled choice is answered with an empty File.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFolder, juce::String(), true);
    chooser->launchAsync (request.flags, [answer = request.answer] (const juce::FileChooser& finished)
                          { answer (finished.getResult()); });
}

std::vector<ContentDrives::Drive> MainBehaviour::contentDrives() { return systemContentDrives(); }
juce::int64 MainBehaviour::freeBytes (const juce::File& folder) { return systemFreeBytes (folder); }
void MainBehaviour::quit (int returnValue) { systemQuit (returnValue); }
