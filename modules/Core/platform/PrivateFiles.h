#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Files only this user may read: the application data folder (account files, settings,
    caches) and the log (the account's e-mail address, the machine's name). On Linux the
    modes 0700 and 0600; on Windows a protected access list that grants this user alone
    full control (inherited inside folders). Any thread. */
struct PrivateFiles
{
    /** Creates the folder (its parents as usual) with mode 0700, or takes the group's and
        others' bits off an existing one. False when it is not then a folder of this user. */
    static bool createFolder (const juce::File& folder);

    /** Takes the group's and others' bits off an existing file (a link is left alone). */
    static bool tighten (const juce::File& file);

    /** Creates the file with mode 0600 when missing, else tightens it. */
    static bool createFile (const juce::File& file);

    /** The application data folder, ready for use: moved once from its older place inside
        the maker's shared folder when only that one exists and an older version wrote it
        (OwnFiles::mayAdoptOlderDataFolder; never again after that), created private or
        tightened, and the log files in its "log" folder tightened. */
    static juce::File prepareApplicationDataFolder();

private:
    /** A folder (not a link to one) owned by this user. */
    static bool isOwnFolder (const juce::File& folder);

    /** Renames a folder to a name where nothing is; false when it cannot be renamed. */
    static bool renameFolder (const juce::File& folder, const juce::File& target);
};

} // namespace Tazu
