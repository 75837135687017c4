/*
 * Stands in for the program's dialogs, clock, volumes and folder chooser while tests run. Requests
 * that come in through showDialog and chooseFolder wait in queues, and a test settles the oldest
 * with answer or choose, which call the requester back directly. Time, volumes and sizes come from
 * fields a test may set.
 */
#include "RecordingBehaviour.h"

#include <gtest/gtest.h>

RecordingBehaviour::RecordingBehaviour (Tazu::JsonFile* settingsIn) : settings (settingsIn) {}

void RecordingBehaviour::showDialog (DialogRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (realDialogs)
    {
        program.showDialog (std::move (request));
        return;
    }

    // Checked before the skip setting, so a caller's own dialog is kept even when its request says
    // skip.
    if (request.ownDialog != nullptr)
    {
        ownDialogs.push_back (std::move (request));
        return;
    }

    const bool settingOff = settings != nullptr && DialogRequest::shouldSkip (request.settingKey, *settings);
    if (request.skip || settingOff)
    {
        ++skipped;
        // Posted rather than called here, so the caller's code after showDialog runs before its
        // answer arrives.
        juce::MessageManager::callAsync ([request = std::move (request)]
                                         { request.answer (request.lastButtonIndex()); });
        return;
    }
    dialogs.push_back (std::move (request));
}

bool RecordingBehaviour::answer (int button)
{
    if (dialogs.empty())
    {
        ADD_FAILURE() << "no dialog is open to answer";
        return false;
    }
    // Taken off the queue before the callback runs, so a callback that opens another dialog finds
    // this one gone.
    auto request = std::move (dialogs.front());
    dialogs.pop_front();
    request.answer (button);
    return true;
}

juce::Time RecordingBehaviour::now()
{
    return time.value_or (juce::Time::getCurrentTime());
}

AppBehaviour::VolumeSize RecordingBehaviour::volumeSize (const juce::File& folder)
{
    if (volumeSizes)
        return volumeSizes (folder);
    return { folder.getVolumeTotalSize(), folder.getBytesFreeOnVolume() };
}

juce::Array<Tazu::Drives::Volume> RecordingBehaviour::volumes()
{
    return volumeList;
}

void RecordingBehaviour::setVolumeRoots (const std::vector<juce::File>& roots)
{
    volumeList.clear();
    // Distinct numbers keep the roots apart: two of them get devices 100 and 101.
    juce::uint64 device = 100;
    for (const auto& root : roots)
        volumeList.add ({ root, "Disk " + root.getFileName(), 1000LL * 1000 * 1000 * 1000, device++ });
}

void RecordingBehaviour::chooseFolder (FolderRequest request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    folderQuestions.push_back (std::move (request));
}

bool RecordingBehaviour::choose (const juce::File& folder)
{
    if (folderQuestions.empty())
    {
        ADD_FAILURE() << "no folder question is open to answer";
        return false;
    }
    auto request = std::move (folderQuestions.front());
    folderQuestions.pop_front();
    if (request.answer)
        request.answer (folder);
    return true;
}
