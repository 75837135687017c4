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

/** The full path with every link resolved (realpath; Windows GetFinalPathNameByHandleW);
    empty when the path does not exist. */
juce::String realPath (const juce::File& path);

/** Makes a file that did not exist, never through a link, holding the text (mode 0600
    on Linux); false when something is at the path or the write failed. */
bool createNewFile (const juce::File& file, const juce::String& text);

/** True for a plain file, not a link, that this user owns (lstat: a regular file of the
    effective user id; Windows: no reparse point, owner SID the process token's user). */
bool isOwnPlainFile (const juce::File& path);

/** Removes a file or a link (never what it points to). */
bool removeFile (const juce::File& file);

/** Makes one folder (mode 0700 on Linux); false when something is at the path. */
bool makeFolder (const juce::File& folder);
} // namespace Tazu::FileAccess
