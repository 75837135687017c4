#pragma once

#include <AppBehaviour.h>
#include <MainBehaviour.h>
#include <RecordingHost.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

/** The application's behaviour for tests: it keeps every dialog and folder question for
    the test to look at and answer, returns the time, volumes and free space it is told
    (the real ones until told),
    and records the quit requests (RecordingHost). A dialog answered without asking (skip,
    or its setting off in the settings file given) is answered later with its last
    button, as the program's dialogs are, and only counted. With realDialogs set, dialogs
    open as in the program instead (over the MainComponent above their origin). Message
    thread, except the RecordingHost part. */
class RecordingBehaviour : public AppBehaviour,
                           public RecordingHost
{
public:
    /** settings: the file a confirmation's setting is read from (may be null: every
        confirmation asks). */
    explicit RecordingBehaviour (Tazu::JsonFile* settings = nullptr);

    void showDialog (DialogRequest request) override;
    juce::Time now() override;
    VolumeSize volumeSize (const juce::File& folder) override;
    juce::Array<Tazu::Drives::Volume> volumes() override;
    void chooseFolder (FolderRequest request) override;

    /** Presses a button of the oldest open dialog; false (and a test failure) when none
        is open. */
    bool answer (int button);

    /** Answers the oldest folder question with a folder (an empty one cancels); false
        (and a test failure) when none is open. */
    bool choose (const juce::File& folder);

    /** The file confirmations read their setting from. */
    void setSettings (Tazu::JsonFile* newSettings) { settings = newSettings; }

    /** The volumes volumes() lists: one per root, labelled "Disk " + the root's name,
        each 1 TB on its own device (from 100). */
    void setVolumeRoots (const std::vector<juce::File>& roots);

    std::deque<DialogRequest> dialogs; // open message dialogs, oldest first
    std::deque<DialogRequest> ownDialogs; // open dialogs the callers made (ownDialog set)
    int skipped = 0; // answered without asking
    std::deque<FolderRequest> folderQuestions;
    std::optional<juce::Time> time; // empty: the system clock
    juce::Array<Tazu::Drives::Volume> volumeList; // empty: none
    std::function<VolumeSize (const juce::File&)> volumeSizes; // empty: the real sizes
    bool realDialogs = false;

private:
    Tazu::JsonFile* settings = nullptr;
    MainBehaviour program;
};
