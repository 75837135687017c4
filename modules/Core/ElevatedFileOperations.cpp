/*
 * Carries out queued deletes, folder creations, copies and moves with the program's own rights
 * first, and puts what failed into one script for the elevated session.
 * ElevatedFileOperations::execute drives this: tryUnelevated collects the leftovers,
 * buildBatchScript words them, the session runs the script under its lock, and the disk is then
 * checked. Both passes keep the order deletes, folders, copies, moves, and both leave out paths
 * that isSafeElevatedPath rejects. Separately, runElevatedFileCopy serves a command-line switch
 * that launches a given batch file through the elevation launcher and passes on its result.
 */
#include "ElevatedFileOperations.h"

#include "ElevatedSession.h"
#include "Logging.h"
#include "platform/ElevationLauncher.h"
#include "platform/ScriptDialect.h"
#include "platform/ScriptRunner.h"

#include <juce_events/juce_events.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// UTF-8 both ways: a path from a narrow string is read in the ANSI code page on Windows.
fs::path toPath (const juce::String& text)
{
    return fs::u8path (text.toStdString());
}

// Looks at the entry itself, so a link whose target is gone still exists here.
bool existsNoFollow (const juce::String& path)
{
    std::error_code ec;
    return fs::exists (fs::symlink_status (toPath (path), ec));
}

// False for a link to a folder, which lets the script builder treat the link as a file.
bool isRealFolder (const juce::String& path)
{
    std::error_code ec;
    return fs::is_directory (fs::symlink_status (toPath (path), ec));
}

// Follows links, unlike isRealFolder: a link to a folder is good enough as a place to put files.
bool isFolder (const juce::String& path)
{
    std::error_code ec;
    return fs::is_directory (toPath (path), ec);
}

juce::String parentOf (const juce::String& path)
{
    return juce::String::fromUTF8 (toPath (path).parent_path().u8string().c_str());
}

// Removes a file, a link (never what it points to) or a folder with all it holds.
bool removeAll (const juce::String& path)
{
    std::error_code ec;
    fs::remove_all (toPath (path), ec);
    // remove_all reports no error for a path that is absent, so deleting something already gone
    // succeeds.
    return ! ec && ! existsNoFollow (path);
}

bool ensureParent (const juce::String& target)
{
    const auto parent = parentOf (target);
    std::error_code ec;
    if (! isFolder (parent))
        fs::create_directories (toPath (parent), ec);
    // The disk decides, not the error code, so a folder that something else created in the
    // meantime is accepted.
    return isFolder (parent);
}

bool copyReplacing (const juce::String& source, const juce::String& target)
{
    std::error_code ec;
    // copy_file takes regular files. A folder as the source fails here, and the pair is left for
    // the script.
    return fs::copy_file (toPath (source), toPath (target), fs::copy_options::overwrite_existing, ec) && ! ec;
}

bool moveReplacing (const juce::String& source, const juce::String& target)
{
    std::error_code ec;
    fs::rename (toPath (source), toPath (target), ec);
    if (! ec)
        return true;
    // Copying helps just when the two paths are on different volumes. Other failures, such as
    // denied access, are returned so that the pair can go to the elevated script.
    if (ec != std::errc::cross_device_link)
        return false;

    // Another volume: copy, then remove the source.
    ec.clear();
    fs::copy (toPath (source), toPath (target), fs::copy_options::recursive | fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, ec);
    // The source is removed after a copy without errors, so a copy that breaks off leaves it
    // whole. A source that cannot be removed makes the move count as failed.
    return ! ec && removeAll (source);
}

void addUnique (juce::StringArray& list, const juce::String& path)
{
    if (! list.contains (path))
        list.add (path);
}

void logRefused (const juce::String& path)
{
    Tazu::Logging::logMessage ("Refused unsafe path for an elevated file operation: " + path.quoted(), Tazu::LogLevel::ERR);
}
} // namespace

juce::String quoteForShell (const juce::String& text)
{
    return Tazu::ScriptDialect::quote (text);
}

bool isSafeElevatedPath (const juce::String& path)
{
    return Tazu::ScriptDialect::isSafePath (path);
}

// These calls just queue. The work is grouped by kind, so the order between, say, a copy and a
// delete is not the order in which they were added.
void ElevatedFileOperations::addDelete (const juce::String& path) { deletes.add (path); }
void ElevatedFileOperations::addCreateFolder (const juce::String& path) { creates.add (path); }
void ElevatedFileOperations::addMove (const juce::String& source, const juce::String& target) { moves.add ({ source, target }); }
void ElevatedFileOperations::addCopy (const juce::String& source, const juce::String& target) { copies.add ({ source, target }); }

// Returns true when something is left over for the elevated script, not when everything worked.
// Failed entries are appended to the four lists in their queued order.
bool ElevatedFileOperations::tryUnelevated (juce::StringArray& remainingDeletes, juce::StringArray& remainingCreates, juce::Array<PathPair>& remainingCopies, juce::Array<PathPair>& remainingMoves)
{
    for (const auto& path : deletes)
    {
        if (! isSafeElevatedPath (path))
        {
            // A refused path is not added to the leftovers, so it does not reach the script;
            // execute finds it again by its own check.
            logRefused (path);
            continue;
        }
        if (existsNoFollow (path) && ! removeAll (path))
            remainingDeletes.add (path);
    }

    for (const auto& path : creates)
    {
        if (! isSafeElevatedPath (path))
        {
            logRefused (path);
            continue;
        }
        std::error_code ec;
        if (! isFolder (path))
            fs::create_directories (toPath (path), ec);
        if (! isFolder (path))
            remainingCreates.add (path);
    }

    const auto transfer = [] (const juce::Array<PathPair>& list, juce::Array<PathPair>& remaining, auto operation)
    {
        for (const auto& pair : list)
        {
            if (! isSafeElevatedPath (pair.first) || ! isSafeElevatedPath (pair.second))
            {
                logRefused (pair.first + " -> " + pair.second);
                continue;
            }
            // The parent folder comes first, because neither the copy nor the rename creates it.
            if (! ensureParent (pair.second) || ! operation (pair.first, pair.second))
                remaining.add (pair);
        }
    };
    transfer (copies, remainingCopies, copyReplacing);
    transfer (moves, remainingMoves, moveReplacing);

    return ! remainingDeletes.isEmpty() || ! remainingCreates.isEmpty() || ! remainingCopies.isEmpty() || ! remainingMoves.isEmpty();
}

juce::String buildBatchScript (const juce::StringArray& deletes, const juce::StringArray& creates, const juce::Array<ElevatedFileOperations::PathPair>& copies, const juce::Array<ElevatedFileOperations::PathPair>& moves)
{
    namespace dialect = Tazu::ScriptDialect;
    juce::StringArray lines;

    for (const auto& path : deletes)
    {
        if (! isSafeElevatedPath (path))
            continue;
        // A path that is already gone gets no line. The real-folder test comes first, since
        // existsNoFollow is true for folders too.
        if (isRealFolder (path))
            lines.add (dialect::removeFolder (path));
        else if (existsNoFollow (path))
            lines.add (dialect::removeFile (path));
    }

    juce::StringArray folders;
    for (const auto& path : creates)
        if (isSafeElevatedPath (path))
            addUnique (folders, path);
    // Missing parents of the targets join the requested folders, each listed once: two copies into
    // the same missing folder give one line. These lines must precede the transfers that rely on
    // them.
    for (const auto* list : { &copies, &moves })
        for (const auto& pair : *list)
            if (isSafeElevatedPath (pair.first) && isSafeElevatedPath (pair.second))
                if (const auto parent = parentOf (pair.second); ! isFolder (parent))
                    addUnique (folders, parent);
    for (const auto& folder : folders)
        lines.add (dialect::makeFolder (folder));

    lines.add ({});

    const auto addTransfers = [&lines] (const juce::Array<ElevatedFileOperations::PathPair>& list, auto transfer)
    {
        for (const auto& pair : list)
            if (isSafeElevatedPath (pair.first) && isSafeElevatedPath (pair.second))
                lines.addArray (transfer (pair.first, pair.second));
    };
    addTransfers (copies, dialect::copy);
    addTransfers (moves, dialect::move);

    lines.addArray (dialect::end());
    return lines.joinIntoString (dialect::lineEnd()) + dialect::lineEnd();
}

int ElevatedFileOperations::execute (ElevatedSession& session)
{
    // Noted up front because tryUnelevated drops unsafe entries without telling its caller. They
    // do not stop the remaining work, but they turn an otherwise successful result into 1.
    bool refused = false;
    for (const auto& path : deletes)
        refused = refused || ! isSafeElevatedPath (path);
    for (const auto& path : creates)
        refused = refused || ! isSafeElevatedPath (path);
    for (const auto* list : { &copies, &moves })
        for (const auto& pair : *list)
            refused = refused || ! isSafeElevatedPath (pair.first) || ! isSafeElevatedPath (pair.second);

    juce::StringArray remainingDeletes, remainingCreates;
    juce::Array<PathPair> remainingCopies, remainingMoves;
    // With nothing left over the session is not used at all.
    if (! tryUnelevated (remainingDeletes, remainingCreates, remainingCopies, remainingMoves))
        return refused ? 1 : 0;

    const auto script = buildBatchScript (remainingDeletes, remainingCreates, remainingCopies, remainingMoves);
    int result = 0;
    {
        // The lock covers the script run alone; building the script and checking the disk happen
        // outside it.
        const juce::ScopedLock sl (session.lock);
        result = session.run (script);
    }
    // A failing script's own code goes back to the caller unchanged, and the disk is not checked.
    if (result != 0)
        return result;

    // The script does not test deletes and folder creations: look at the disk.
    bool done = ! refused;
    for (const auto& path : remainingDeletes)
        done = done && ! existsNoFollow (path);
    for (const auto& path : remainingCreates)
        done = done && isFolder (path);
    for (const auto& pair : remainingCopies)
        done = done && existsNoFollow (pair.second);
    // A move needs both halves: the target is there and the source is gone.
    for (const auto& pair : remainingMoves)
        done = done && existsNoFollow (pair.second) && ! existsNoFollow (pair.first);
    return done ? 0 : 1;
}

juce::String parseElevatedFileCopyPath (const juce::String& commandLine)
{
    const juce::String switchText ("--elevatedfilecopy");
    if (! commandLine.contains (switchText))
        return {};
    const auto rest = commandLine.fromFirstOccurrenceOf (switchText, false, false).trimStart();
    // A quoted path may hold spaces and ends at the next quote, or at the end of the text if there
    // is none. An unquoted one ends at the first space: "--elevatedfilecopy /tmp/a b" gives
    // "/tmp/a".
    if (rest.startsWithChar ('"'))
        return rest.substring (1).upToFirstOccurrenceOf ("\"", false, false);
    return rest.upToFirstOccurrenceOf (" ", false, false);
}

int runElevatedBatchFile (const juce::File& batchFile, Tazu::ElevationLauncher& launcher)
{
    if (! batchFile.existsAsFile())
        return 1;
    auto launch = launcher.launch (Tazu::ScriptRunner::interpreter(), Tazu::ScriptRunner::argumentsFor (batchFile));
    if (launch.outcome != Tazu::ElevationLauncher::Outcome::started || launch.process == nullptr)
        return 1;
    launch.process->waitForExit (-1);
    const auto code = launch.process->getExitCode();
    // A launch can count as started although the prompt was then turned down, so the launcher
    // judges the exit code before it is taken as the script's result.
    if (launcher.interpretEarlyExit (code) != Tazu::ElevationLauncher::Outcome::started)
        return 1; // the prompt was declined or refused
    // Negative codes become 1, so a caller sees 0 for success and a positive number for failure.
    return code < 0 ? 1 : code;
}

// Returns true when the switch is present, even if the path is unusable or the batch fails: it
// says that the command line was dealt with. The outcome goes into the application's return value.
bool runElevatedFileCopy (juce::String commandLine)
{
    if (! commandLine.contains ("--elevatedfilecopy"))
        return false;

    const auto path = parseElevatedFileCopyPath (commandLine);
    int result = 1;
    // JUCE accepts a leading "~" as absolute on some platforms and expands it to a home folder,
    // hence the extra test. An empty or relative path launches nothing and leaves the result at 1.
    if (juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~'))
    {
        auto launcher = Tazu::ElevationLauncher::createDefault();
        result = runElevatedBatchFile (juce::File (path), *launcher);
    }

    if (juce::JUCEApplicationBase::getInstance() != nullptr)
    {
        // Set before quit is requested, so that the process ends with this value.
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (result);
        juce::JUCEApplicationBase::quit();
    }
    return true;
}
