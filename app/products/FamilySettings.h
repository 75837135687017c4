#pragma once

#include <juce_core/juce_core.h>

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

    static bool isDeepVerified (const juce::String& family);

    /** Each stores one value and saves; the result is the save's. */
    static bool setUserFolder (const juce::String& family, const juce::String& fullPath);
    static bool setLibraryFolder (const juce::String& family, const juce::String& fullPath);
    static bool setDeepVerified (const juce::String& family);
    /** What the last installer of the family was told ("/vst2path", "/version"). */
    static bool setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version);

private:
    static bool setString (const juce::String& family, const char* path, const juce::String& value);
};
