#pragma once

#include <juce_core/juce_core.h>

namespace Tazu::FileAccess
{
/** True when something is at the path, a dangling symbolic link included (lstat). */
bool exists (const juce::File& path);

/** Checks with the effective user and group ids (faccessat with AT_EACCESS); on Windows
    AccessCheck of the path's security descriptor (GetFileSecurityW) against the process's
    own token, with the generic mapping of files. */
bool mayRead (const juce::File& path);
bool mayWrite (const juce::File& path);
bool mayExecute (const juce::File& path);

/** True when no write bit is set at all (Windows: a file with the read-only attribute). */
bool isReadOnly (const juce::File& path);
} // namespace Tazu::FileAccess
