/*
 * Reads and changes the small JSON document that belongs to each family. A getter takes the lock,
 * loads the document and picks out its value; a setter loads it the same way, changes one or two
 * keys and queues the whole document with FamilySettingsWriter. Because a queued document is
 * preferred to the one on disk, a change builds on those before it even if none is written yet.
 * Only setInstallRecord and flushPendingSaves wait for the writer.
 */
#include "FamilySettings.h"

#include "FamilySettingsWriter.h"
#include "ProductFolders.h"

#include <JsonFile.h>

namespace
{
// A static inside a function is built at its first use, so the lock exists however early the first
// call comes.
juce::CriticalSection& settingsLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Called and replaced only while settingsLock is held, which is why it needs no lock of its own.
std::function<void (const juce::String&, FamilySettings::Access)>& observer()
{
    static std::function<void (const juce::String&, FamilySettings::Access)> callback;
    return callback;
}

/** The family's values: the ones waiting to be saved, else the file's; the caller holds
    settingsLock. */
std::unique_ptr<Tazu::JsonFile> openFile (const juce::String& family)
{
    if (observer())
        observer() (family, FamilySettings::Access::read);
    const auto file = FamilySettings::fileFor (family);
    if (auto pending = FamilySettingsWriter::instance().pendingFor (file))
    {
        // Built with an empty File so that it does not start from the older contents on disk. The
        // real path is put in afterwards, since saveFile asks the object where to write.
        auto settings = std::make_unique<Tazu::JsonFile> (juce::File {});
        settings->file = file;
        settings->data = std::move (*pending);
        return settings;
    }
    return std::make_unique<Tazu::JsonFile> (file);
}

/** Queues the save; the caller holds settingsLock, so saves of one family queue in the
    order their changes were made. */
std::uint64_t saveFile (const std::unique_ptr<Tazu::JsonFile>& settings, const juce::String& family)
{
    if (observer())
        observer() (family, FamilySettings::Access::save);
    // The returned ticket identifies this save; setInstallRecord waits for it, the other setters
    // drop it.
    return FamilySettingsWriter::instance().queue (settings->getFile(), settings->data);
}

juce::File folderOf (const juce::String& text)
{
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}
} // namespace

juce::File FamilySettings::fileFor (const juce::String& family)
{
    // Lower case makes "Welko" and "welko" share one file.
    return ProductFolders::makerDocuments().getChildFile (family.toLowerCase()).getChildFile ("settings.json");
}

juce::String FamilySettings::getUserFolderText (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return settings->getString ("/user_folder", {});
}

juce::String FamilySettings::getLibraryFolderText (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return settings->getString ("/library_folder", {});
}

FamilySettings::FolderTexts FamilySettings::getFolderTexts (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    return { settings->getString ("/user_folder", {}), settings->getString ("/library_folder", {}) };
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
    return settings->getBool ("/deep_verified", false);
}

// Loads the complete document and changes one key, so the others survive the save. The lock spans
// all three steps; without that, two threads could start from the same values and the later save
// would undo the earlier one.
void FamilySettings::setString (const juce::String& family, const char* path, const juce::String& value)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    settings->setStdString (path, value.toStdString());
    saveFile (settings, family);
}

void FamilySettings::setUserFolder (const juce::String& family, const juce::String& fullPath)
{
    setString (family, "/user_folder", fullPath);
}

void FamilySettings::setLibraryFolder (const juce::String& family, const juce::String& fullPath)
{
    setString (family, "/library_folder", fullPath);
}

void FamilySettings::setFolders (const juce::String& family, const std::optional<juce::String>& userFolder, const std::optional<juce::String>& libraryFolder)
{
    // Returns before the file is read, so registerFamily can call this even when neither folder
    // has changed.
    if (! userFolder.has_value() && ! libraryFolder.has_value())
        return;
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    // A missing optional leaves its key alone, whereas an empty string that is present would be
    // stored as the new value.
    if (userFolder.has_value())
        settings->setStdString ("/user_folder", userFolder->toStdString());
    if (libraryFolder.has_value())
        settings->setStdString ("/library_folder", libraryFolder->toStdString());
    saveFile (settings, family);
}

void FamilySettings::setDeepVerified (const juce::String& family)
{
    const juce::ScopedLock lock (settingsLock());
    auto settings = openFile (family);
    // Written as a JSON boolean, not as text, because isDeepVerified reads it with getBool.
    Tazu::setValueAtPath (settings->data, "/deep_verified", true);
    saveFile (settings, family);
}

// Changes both keys in one save and returns whether that save succeeded.
bool FamilySettings::setInstallRecord (const juce::String& family, const juce::String& vst2Path, const std::string& version)
{
    // Declared outside the block so that the lock is released before the wait; held any longer, it
    // would make other users of the settings wait for the disk as well.
    std::uint64_t ticket = 0;
    {
        const juce::ScopedLock lock (settingsLock());
        auto settings = openFile (family);
        settings->setStdString ("/vst2path", vst2Path.toStdString());
        settings->setStdString ("/version", version);
        ticket = saveFile (settings, family);
    }
    return FamilySettingsWriter::instance().waitFor (ticket);
}

void FamilySettings::flushPendingSaves()
{
    // Takes no settingsLock, so other threads can still read and change settings during the wait.
    FamilySettingsWriter::instance().flush();
}

void FamilySettings::setObserverForTesting (std::function<void (const juce::String& family, Access)> callback)
{
    const juce::ScopedLock lock (settingsLock());
    // The writer knows only the file, so the family is taken from its folder:
    // ".../welko/settings.json" reports "welko". Writes therefore show the lower-case key, while
    // reads and saves pass on the name as the caller spelled it.
    if (callback)
        FamilySettingsWriter::instance().setBeforeWrite ([callback] (const juce::File& file)
                                                         { callback (file.getParentDirectory().getFileName(), Access::write); });
    else
        FamilySettingsWriter::instance().setBeforeWrite ({});
    // Moved last, because the writer's function above needs its own copy of the callback first.
    observer() = std::move (callback);
}
