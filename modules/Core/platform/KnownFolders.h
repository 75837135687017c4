#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The folders the Windows build takes from the shell's known folders
    (SHGetKnownFolderPath: common application data, roaming application data, public
    documents, Program Files, desktop; GetTempPathW; the three Program Files variables
    first when set), mapped on Linux to distinct writable folders that follow HOME and the XDG variables (read at every
    call, so a test that points HOME and XDG_* elsewhere moves all of them):

    | folder                     | Linux                                                 |
    |----------------------------|-------------------------------------------------------|
    | common application data    | $XDG_DATA_HOME (default $HOME/.local/share)           |
    | user application data      | $XDG_CONFIG_HOME (default $HOME/.config)              |
    | application data folder    | user application data + "Tazu/dorvo"                 |
    | maker's app-data ("$app$") | common application data + "Tazu"                     |
    | common documents           | $XDG_DOCUMENTS_DIR, else user-dirs.dirs, else $HOME/Documents |
    | maker's documents folder   | common documents + "Tazu" (the families' settings)    |
    | Program Files              | $ProgramFiles, else common application data + "Program Files" |
    | Common Files (x86)         | $CommonProgramFiles(x86), else ... + "Common Files (x86)" |
    | Common Files               | $CommonProgramFiles, else ... + "Common Files"        |
    | temporary folder ("$tmp$") | $TMPDIR (default /tmp) + "tazu-dorvo-" + uid, mode 0700 |
    | desktop                    | $XDG_DESKTOP_DIR, else user-dirs.dirs, else $HOME/Desktop |
    | user configuration         | $XDG_CONFIG_HOME (default $HOME/.config) + "Tazu"     |
    | runtime folder             | $XDG_RUNTIME_DIR when writable, else the temporary folder |

    The families' content is not in a known folder: a library defaults to "Tazu/<Family>
    library" on the drive with the most free space, which is $HOME on the home's drive.
    user-dirs.dirs is the user's folder list in $XDG_CONFIG_HOME (as xdg-user-dirs writes
    it). A relative XDG value is ignored, as the XDG base-directory rules say. Nothing is
    created except the temporary folder. With the default variables the application data
    folder and "$app$" are separate, neither inside the other. Any thread. */
struct KnownFolders
{
    static juce::File home();

    static juce::File commonApplicationData();
    static juce::File userApplicationData();
    static juce::File applicationDataFolder();
    static juce::File makerAppDataFolder();
    /** Where older builds kept the application data folder: inside "$app$". */
    static juce::File legacyApplicationDataFolder();

    static juce::File commonDocuments();
    static juce::File makerDocumentsFolder();

    /** The maker's documents folder + the family key in lower case. */
    static juce::File familyFolder (const juce::String& familyKey);

    static juce::File programFiles();
    static juce::File commonProgramFiles();
    static juce::File commonProgramFilesX86();

    /** A private folder (mode 0700, owned by this user), created when missing. A path
        that exists but is not such a folder (another owner, a link, a file) is left
        alone and a fresh private folder beside it is used for the rest of the run. */
    static juce::File temporaryFolder();

    static juce::File desktop();
    static juce::File userConfigFolder();
    static juce::File runtimeFolder();

    /** Windows: every known folder below root instead of the shell's (an empty root ends
        it), as HOME and XDG_* move them on Linux, where this does nothing. Tests only. */
    static void setSandboxForTesting (const juce::File& root);
};

} // namespace Tazu
