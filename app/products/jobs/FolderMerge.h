#pragma once

#include <juce_core/juce_core.h>

/** Copies the files of every direct sub-folder whose name is exactly 32 characters long
    up into the folder (same relative path, one level up). A target that is as new as
    its source, or newer, is kept; an older one is replaced through a sibling file, so a
    failed copy leaves it whole. The sub-folders stay as they are. False when a copy
    failed. Any thread; file system only. */
bool mergeHashNamedSubfolders (juce::File folder);
