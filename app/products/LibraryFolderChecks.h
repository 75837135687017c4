#pragma once

#include <juce_core/juce_core.h>
#include <platform/Drives.h>

/** The rules of a change of a family's library folder, as the settings page asks them:
    where a chosen folder puts the content, which folders are refused and whether the
    change moves the content. They read the disk and the volume list; message thread. */
namespace LibraryFolderChecks
{
/** What a change decided: the refusal text (empty when accepted; also empty for an empty
    target, which ends without a message) and whether it moves. */
struct PathDecision
{
    bool accepted = false;
    bool moving = false;
    juce::String refusal;
};

/** The checks of a change of a family's folder from current to target; volumes are the
    mounted volumes (their roots are unsuitable). */
PathDecision decidePathChange (const juce::String& family, const juce::File& current, bool move, const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes);

/** True for folders content may not go to: system, home and personal folders, the
    file-system roots and the roots of the volumes. */
bool isUnsuitableLocation (const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes);

/** The folder a chosen folder stands for: the chosen one when its name holds the family
    key (case-sensitive), else its child key + " library". Pure. */
juce::File libraryTarget (const juce::File& chosen, const juce::String& family);

/** True when file is folder or lies below it (never for an empty folder). Pure. */
bool isInsideOrEqual (const juce::File& file, const juce::File& folder);
} // namespace LibraryFolderChecks
