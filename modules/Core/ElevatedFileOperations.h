#pragma once

#include <juce_core/juce_core.h>

#include <utility>

class ElevatedSession;

namespace Tazu
{
class ElevationLauncher;
}

/** A batch of file operations that may need administrator rights. Each is tried
    directly first; only those that failed go into one script of the system's interpreter
    (sh on Linux, a cmd.exe batch on Windows) that the elevated session runs. Deletes run first, then folder creations, copies and moves.
    Paths must be full paths; empty or relative paths, file-system roots, paths with
    "." or ".." parts and (Windows) characters cmd.exe reads are refused: never tried and
    never put into a script. A local object of one thread. */
class ElevatedFileOperations
{
public:
    using PathPair = std::pair<juce::String, juce::String>;

    void addDelete (const juce::String& path);
    void addCreateFolder (const juce::String& path);
    void addMove (const juce::String& source, const juce::String& target);
    void addCopy (const juce::String& source, const juce::String& target);

    /** Result codes of the elevated session; 0 when everything is done. After an
        elevated run, what the script was to do is checked on disk again: 1 when a step
        did not happen or a path was refused. */
    int execute (ElevatedSession& session);

    /** Performs the operations directly; the ones that failed are returned. True when any failed. */
    bool tryUnelevated (juce::StringArray& remainingDeletes, juce::StringArray& remainingCreates, juce::Array<PathPair>& remainingCopies, juce::Array<PathPair>& remainingMoves);

    juce::Array<PathPair> copies;
    juce::Array<PathPair> moves;
    juce::StringArray creates;
    juce::StringArray deletes;
};

/** The script of the remaining operations (platform/ScriptDialect.h: POSIX sh with every
    path single-quoted and every command given "--", or cmd.exe lines ending in "\r\n"
    with every path double-quoted): deletes, folders, an empty line, copies, moves; a
    failing copy or move ends it with exit code 1. */
juce::String buildBatchScript (const juce::StringArray& deletes, const juce::StringArray& creates, const juce::Array<ElevatedFileOperations::PathPair>& copies, const juce::Array<ElevatedFileOperations::PathPair>& moves);

/** The text as one word of the script, taken literally (sh: whatever it holds). */
juce::String quoteForShell (const juce::String& text);

/** Full path, not a file-system root, no "." or ".." part (Tazu::ScriptDialect::isSafePath). */
bool isSafeElevatedPath (const juce::String& path);

/** The "--elevatedfilecopy \"path\"" entry: runs the script file elevated and sets the
    application's return value to its exit code (1 when it is missing or cannot run),
    then asks the application to quit. False when the command line lacks the switch. */
bool runElevatedFileCopy (juce::String commandLine);

/** The work of runElevatedFileCopy with a given launcher: the exit code. */
int runElevatedBatchFile (const juce::File& batchFile, Tazu::ElevationLauncher& launcher);

/** The batch path of a "--elevatedfilecopy" command line (quoted or not); empty without one. */
juce::String parseElevatedFileCopyPath (const juce::String& commandLine);
