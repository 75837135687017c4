#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** A family's settings file, <common documents>/Tazu/<lower-case key>/settings.json.
    Every call reads the family's values afresh: the ones still waiting to be saved, else
    the file. Saves are queued to one writer thread, which writes them in the order they were
    made (a failed one is logged), so the message thread never waits for the disk; the
    values are readable at once. Read-modify-write calls hold one process-wide lock, so two
    threads changing one family's file keep each other's keys. Any thread. */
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

    /** Each stores one value and queues its save (the writer logs a failed one). */
    static void setUserFolder (const juce::String& family, const juce::String& fullPath);
    static void setLibraryFolder (const juce::String& family, const juce::String& fullPath);
    /** Stores whichever of the two folders is given, in one save (none given: no save). */
    static void setFolders (const juce::String& family, const std::optional<juce::String>& userFolder, const std::optional<juce::String>& libraryFolder);
    static void setDeepVerified (const juce::String& family);
    /** What the last installer of the family was told ("/vst2path", "/version"); waits
        for its save and returns its result. Not on the message thread. */
    static bool setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version);

    /** Waits until every save queued so far is written (or failed). The product manager's
        destructor calls it, and so does the end of the process. */
    static void flushPendingSaves();

    /** Called at every read of a family's values (under the lock), every queued save (on
        the caller's thread) and every write of its file (on the writer thread) (tests); an
        empty function ends it. */
    enum class Access
    {
        read,
        save,
        write
    };
    static void setObserverForTesting (std::function<void (const juce::String& family, Access)> callback);

private:
    static void setString (const juce::String& family, const char* path, const juce::String& value);
};
