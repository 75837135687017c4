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
    Tazu::JsonFile settings (fileFor (family));
    return settings.getString ("/user_folder", {});
}

juce::String FamilySettings::getLibraryFolderText (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    Tazu::JsonFile settings (fileFor (family));
    return settings.getString ("/library_folder", {});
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
    Tazu::JsonFile settings (fileFor (family));
    return settings.getBool ("/deep_verified", false);
}

bool FamilySettings::setString (const juce::String& family, const char* path, const juce::String& value)
{
    const juce::ScopedLock lock (settingsLock());
    Tazu::JsonFile settings (fileFor (family));
    settings.setStdString (path, value.toStdString());
    return settings.save();
}

bool FamilySettings::setUserFolder (const juce::String& family, const juce::String& fullPath)
{
    return setString (family, "/user_folder", fullPath);
}

bool FamilySettings::setLibraryFolder (const juce::String& family, const juce::String& fullPath)
{
    return setString (family, "/library_folder", fullPath);
}

bool FamilySettings::setDeepVerified (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    Tazu::JsonFile settings (fileFor (family));
    Tazu::setValueAtPath (settings.data, "/deep_verified", true);
    return settings.save();
}

bool FamilySettings::setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version)
{
    const juce::ScopedLock lock (settingsLock());
    Tazu::JsonFile settings (fileFor (family));
    settings.setStdString ("/vst2path", vst2Path.toStdString());
    settings.setStdString ("/version", version);
    return settings.save();
}
