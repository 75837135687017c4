#pragma once

#include "AppBehaviour.h"

#include <memory>

/** The program's behaviour: the dialogs of the MainComponent above a request's origin
    (MainComponent::showDialogFrom and the other helpers), the framework's quit, the
    system clock, the real volumes and JUCE's native folder chooser. A test build started
    with "TAZU_TEST_FOLDER_CHOICE" in its environment answers every chooser with that
    folder. Message thread only, except the ProductHost part (any thread). */
class MainBehaviour final : public AppBehaviour
{
public:
    MainBehaviour();
    ~MainBehaviour() override;

    void showDialog (DialogRequest request) override;
    juce::Time now() override;
    VolumeSize volumeSize (const juce::File& folder) override;
    juce::Array<Tazu::Drives::Volume> volumes() override;
    void chooseFolder (FolderRequest request) override;

    std::vector<ContentDrives::Drive> contentDrives() override;
    juce::int64 freeBytes (const juce::File& folder) override;
    void quit (int returnValue) override;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (MainBehaviour)
};
