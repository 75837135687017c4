#include "FamilySettings.h"

#include "ProductFolders.h"

#include <JsonFile.h>

namespace
{
juce::CriticalSection& settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

std::function<void (const juce::String&, FamilySettings::Access)>& observer()
{
    static std::function<void (const juce::String&, FamilySettings::Access)> callback;
    return callback;
}

/** The family's file, read; the caller holds settingsLock. */
Tazu::JsonFile openFile (const juce::String& family)
{
    if (observer())
        observer() (family, FamilySettings::Access::read);
    return Tazu::JsonFile (FamilySettings::fileFor (family));
}

bool saveFile (Tazu::JsonFile& settings, const juce::String& family)
{
    if (observer())
        observer() (family, FamilySettings::Access::save);
    return settings.save();
}

juce::File folderOf (const juce::String& text)
{
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}
} // namespace

juce::File FamilySettings::fileFor (const juce::String& family)
{
    return ProductFolders::makerDocuments().getChildFile (family.toLowerCase()).getChildFile ("settings.json");
}

juce::String FamilySettings::getUserFolderText (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return settings.getString ("/user_folder", {});
}

juce::String FamilySettings::getLibraryFolderText (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return settings.getString ("/library_folder", {});
}

FamilySettings::FolderTexts FamilySettings::getFolderTexts (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return { settings.getString ("/user_folder", {}), settings.getString ("/library_folder", {}) };
}

juce::File FamilySettings::getUserFolder (const juce::String& family)
{
    return folderOf (getUserFolderText (family));
}

juce::File FamilySettings::getLibraryFolder (const juce::String& family)
{
    return folderOf (getLibraryFolderText (family));
}

bool FamilySettings::isDeepVerified (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return settings.getBool ("/deep_verified", false);
}

bool FamilySettings::setString (const juce::String& family, const char* path, const juce::String& value)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    settings.setStdString (path, value.toStdString());
    return saveFile (settings, family);
}

bool FamilySettings::setUserFolder (const juce::String& family, const juce::String& fullPath)
{
    return setString (family, "/user_folder", fullPath);
}

bool FamilySettings::setLibraryFolder (const juce::String& family, const juce::String& fullPath)
{
    return setString (family, "/library_folder", fullPath);
}

bool FamilySettings::setFolders (const juce::String& family, const std::optional<juce::String>& userFolder, const std::optional<juce::String>& libraryFolder)
{
    if (! userFolder.has_value() && ! libraryFolder.has_value())
        return true;
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    if (userFolder.has_value())
        settings.setStdString ("/user_folder", userFolder->toStdString());
    if (libraryFolder.has_value())
        settings.setStdString ("/library_folder", libraryFolder->toStdString());
    return saveFile (settings, family);
}

bool FamilySettings::setDeepVerified (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    Tazu::setValueAtPath (settings.data, "/deep_verified", true);
    return saveFile (settings, family);
}

bool FamilySettings::setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    settings.setStdString ("/vst2path", vst2Path.toStdString());
    settings.setStdString ("/version", version);
    return saveFile (settings, family);
}

void FamilySettings::setObserverForTesting (std::function<void (const juce::String& family, Access)> callback)
{
    const juce::ScopedLock lock (settingsLock());
    observer() = std::move (callback);
}
