#pragma once

#include <juce_core/juce_core.h>

/** The first-start copy of older user content: every file below each direct subfolder
    of the data folder whose name is exactly 32 characters long is copied to the same
    relative path directly in the data folder, unless the destination is a file at least
    as new. Nothing is deleted. Logs each file. Message thread (blocks it). */
void moveUserContent (const juce::File& dataFolder);
