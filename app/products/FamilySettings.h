#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** A family's settings file, <common documents>/Tazu/<lower-case key>/settings.json.
    Every call opens the file afresh and, where it writes, saves at once. Read-modify-write
    calls hold one process-wide lock, so two threads changing one family's file keep each
    other's keys. Any thread. */
class FamilySettings
{
public:
    static juce::File fileFor (const juce::String& family);

    /** "/user_folder", "/library_folder" as files; empty when absent. */
    static juce::File getUserFolder (const juce::String& family);
    static juce::File getLibraryFolder (const juce::String& family);
    static juce::String getUserFolderText (const juce::String& family);
    static juce::String getLibraryFolderText (const juce::String& family);

    /** Both folder texts from one read of the file. */
    struct FolderTexts
    {
        juce::String user, library;
    };
    static FolderTexts getFolderTexts (const juce::String& family);

    static bool isDeepVerified (const juce::String& family);

    /** Each stores one value and saves; the result is the save's. */
    static bool setUserFolder (const juce::String& family, const juce::String& fullPath);
    static bool setLibraryFolder (const juce::String& family, const juce::String& fullPath);
    /** Stores whichever of the two folders is given, in one save (none given: no save). */
    static bool setFolders (const juce::String& family, const std::optional<juce::String>& userFolder, const std::optional<juce::String>& libraryFolder);
    static bool setDeepVerified (const juce::String& family);
    /** What the last installer of the family was told ("/vst2path", "/version"). */
    static bool setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version);

    /** Called under the lock at every read and save of a family's file (tests); an empty
        function ends it. */
    enum class Access
    {
        read,
        save
    };
    static void setObserverForTesting (std::function<void (const juce::String& family, Access)> callback);

private:
    static bool setString (const juce::String& family, const char* path, const juce::String& value);
};
