/*
 * Sets up and winds down the product layer, and keeps what it must remember between runs.
 * Construction moves user files, reads the plug-in formats, fills in the base placeholders and
 * loads the last known states; destruction writes the states before it stops the work. Options are
 * set on the message thread, with optionsLock guarding the formats and the VST2 folder.
 * PendingTask tokens count the jobs of one catalogue load, and the last to finish starts
 * checkDeepVerified.
 */
#include "ProductManager.h"

#include "FamilySettings.h"
#include "ProductFolders.h"
#include "ProductLog.h"
#include "ProgressNotifier.h"

#include <GlobalNotifications.h>
#include <JsonFile.h>
#include <JsonText.h>
#include <MultiplexedCurl.h>
#include <ServerLogin.h>
#include <SettingsKeys.h>
#include <ToastHandler.h>
#include <Utf8Text.h>

ProductManager::ProductManager (Tazu::ServerLogin& serverLoginIn, Tazu::JsonFile& appSettingsIn, ProductHost& hostIn)
    : progressNotifier (std::make_unique<ProgressNotifier> (*this)),
      serverLogin (serverLoginIn),
      appSettings (appSettingsIn),
      host (hostIn),
      generalPool ("Product jobs", 1, juce::Thread::Priority::low),
      downloadPool ("Downloads", 1, juce::Thread::Priority::low),
      installerPool ("Installers", 1, juce::Thread::Priority::low),
      notifications (std::make_unique<Tazu::GlobalNotifications>())
{
    // Make the weak reference's shared pointer here, on the message thread, so that
    // pool threads only ever read it.
    masterReference.getSharedPointer (this);

    moveStrayUserFiles();

    formats.vst2 = Tazu::Settings::read (appSettings, Tazu::Settings::formatVst2);
    formats.vst3 = Tazu::Settings::read (appSettings, Tazu::Settings::formatVst3);
    formats.au = Tazu::Settings::read (appSettings, Tazu::Settings::formatAu);
    formats.aax = Tazu::Settings::read (appSettings, Tazu::Settings::formatAax);
    // Unlike the other four, this format is on without a setting being read.
    formats.clap = true;

    setBasePlaceholders();
    readStateFile();
}

ProductManager::~ProductManager()
{
    checkMessageThread ("~ProductManager");
    // Written first, while the product table and its file lists are still whole.
    writeStateFile();
    hideAllToasts();
    stopAll();

    // A job that did not stop within stopAll's time-out still uses the queue, the
    // notifications and the transfers: wait for every job before anything goes.
    removeAllJobs (-1);
    FamilySettings::flushPendingSaves(); // what the families' files are told reaches them

    // A PendingTask callback still waiting in the message queue finds the reference empty after
    // this and does nothing.
    masterReference.clear();
    cancelPendingUpdate();
    multiCurl.reset();
}

void ProductManager::setBasePlaceholders()
{
    placeholders["$tmp$"] = ProductFolders::temporary().getFullPathName();
    placeholders["$app$"] = ProductFolders::makerApplicationData().getFullPathName();
}

void ProductManager::removeAllJobs (int timeoutMs)
{
    Tazu::WorkerPool::removeAllJobs ({ &generalPool, &downloadPool, &installerPool }, timeoutMs);
}

void ProductManager::stopAll()
{
    checkMessageThread ("stopAll");
    // Transfers and requests are cancelled first, so that jobs waiting for them can end within the
    // five seconds allowed below.
    downloadManager.cancelAllDownloads();
    serverLogin.cancelAllRequests();
    removeAllJobs (5000);
    completedDownloads.clear();

    // The lock is still held while the listeners hear the size 0, so a listener must not wait for
    // a thread that needs queueLock.
    const juce::ScopedLock lock (queueLock);
    queue.clear();
    sendQueueSizeChange (0);
}

juce::String ProductManager::getFamilyFolder (const juce::String& family) const
{
    // The key is lower-cased to match the map: "ABC" looks up "$abc$". A reserved key such as
    // "tmp" would return that system folder.
    const auto found = placeholders.find ("$" + family.toLowerCase() + "$");
    return found != placeholders.end() ? found->second : juce::String();
}

// Returns the first entry in list order that has the extension and resolves; refused names are
// passed over. The file need not exist on disk, so writeStateFile checks that itself.
std::optional<juce::File> ProductManager::findListedFile (const product::Instance& product,
                                                          const juce::String& extension) const
{
    const auto list = getFileList (product);
    for (const auto& file : list->files)
    {
        const auto name = juce::String::fromUTF8 (file.name.c_str());
        // The placeholder is a prefix, so the extension can be tested before expanding.
        if (! juce::File::createFileWithoutCheckingPath (name).hasFileExtension (extension))
            continue;
        const auto expanded = resolveListedPath (name);
        if (expanded != juce::File())
            return expanded;
    }
    return std::nullopt;
}

juce::File ProductManager::getStateFile()
{
    return ProductFolders::applicationData().getChildFile ("lastKnownState.json");
}

// Moves known user items from a family's folder in the shared documents to its user folder. Since
// the user folder must not exist yet and is created here, a later start finds it and leaves both
// places alone. An unknown or unmounted destination is skipped before a folder is made.
void ProductManager::moveStrayUserFiles()
{
    static const char* const userItems[] = { "bookmarks.csv", "favorites.csv", "likes.csv", "preferences.json", "user_tags.csv", "User presets", "User samples" };

    for (const auto* key : { "WELKO", "FARNHOLT" })
    {
        const auto old = ProductFolders::makerDocuments().getChildFile (juce::String (key).toLowerCase());
        const auto userFolder = getUserFolder (key);

        if (! old.isDirectory() || userFolder == juce::File() || userFolder.isDirectory()
            || ! isOnMountedDrive (userFolder))
            continue;
        FamilySettings::flushPendingSaves(); // the old folder holds the settings file being saved

        userFolder.createDirectory();

        // The listing is complete before the first move, so moving items away does not disturb the
        // loop.
        for (const auto& child : old.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::yes))
        {
            const auto name = child.getFileName();
            const auto isUserItem = std::any_of (std::begin (userItems), std::end (userItems), [&] (const char* item)
                                                 { return name.equalsIgnoreCase (item); });
            if (! isUserItem)
                continue;

            const auto target = userFolder.getChildFile (name);
            if (child.moveFileTo (target))
                continue;
            // A move can fail, for instance for a folder going to another volume; the copy then
            // leaves the original where it was.
            if (child.isDirectory())
                child.copyDirectoryTo (target);
            else
                child.copyFileTo (target);
        }
    }
}

// Fills lastKnownState from a JSON array; a missing file leaves it as it is, without a log line.
// Absent properties fall back to defaults, so an entry without an id lands under 0, and of two
// entries with one id the later wins.
void ProductManager::readStateFile()
{
    const auto file = getStateFile();
    if (! file.existsAsFile())
        return;

    const auto parsed = Tazu::parseJson (Tazu::Utf8Text::loadFile (file));
    auto* entries = parsed.getArray();
    if (entries == nullptr)
    {
        productlog::write ("Ignoring " + file.getFullPathName() + ": it holds no list of product states; none is assumed", productlog::warn);
        return;
    }

    for (const auto& entry : *entries)
    {
        LastKnownState state;
        state.status = Tazu::toIntOr (entry.getProperty ("status", 0), 0);
        // The program writes a number; a text would be read by JUCE's number reading,
        // which gathers an exponent in an int (undefined beyond nine digits).
        const auto completion = entry.getProperty ("completion", 0.0);
        state.completion = completion.isDouble() || completion.isInt() || completion.isInt64() ? (double) completion : 0.0;
        state.presetFolder = entry.getProperty ("presetFolder", {}).toString();
        state.sampleFolder = entry.getProperty ("sampleFolder", {}).toString();
        state.verifiedAgainst = entry.getProperty ("verifiedAgainst", {}).toString().toStdString();
        lastKnownState[Tazu::toIntOr (entry.getProperty ("id", 0), 0)] = std::move (state);
    }
}

void ProductManager::writeStateFile() const
{
    juce::Array<juce::var> entries;
    std::set<int> written;

    auto addEntry = [&entries] (int id, int status, double completion, const std::string& verifiedAgainst, const juce::String& presetFolder, const juce::String& sampleFolder)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("id", id);
        object->setProperty ("status", status);
        object->setProperty ("completion", completion);
        object->setProperty ("verifiedAgainst", juce::String::fromUTF8 (verifiedAgainst.c_str()));
        // An empty folder is left out; readStateFile turns the absent property back into an empty
        // text.
        if (presetFolder.isNotEmpty())
            object->setProperty ("presetFolder", presetFolder);
        if (sampleFolder.isNotEmpty())
            object->setProperty ("sampleFolder", sampleFolder);
        entries.add (juce::var (object));
    };

    // Gives the folder of the first listed file with the extension, provided that the file exists
    // now: D:/abc/x/a.fxp yields D:/abc/x.
    auto folderOfListed = [this] (const product::Instance& product, const char* extension)
    {
        const auto file = findListedFile (product, extension);
        return file.has_value() && file->exists() ? file->getParentDirectory().getFullPathName() : juce::String();
    };

    for (const auto& [id, product] : products)
    {
        addEntry (id, product.status.load(), product.progress.completion.load(), product.verifiedAgainst, folderOfListed (product, ".fxp"), folderOfListed (product, ".wks"));
        written.insert (id);
    }

    // Keep what was remembered of products that are not in this run's table (the
    // catalogue failed to load, or the product is not listed this time).
    for (const auto& [id, state] : lastKnownState)
        if (written.count (id) == 0)
            addEntry (id, state.status, state.completion, state.verifiedAgainst, state.presetFolder, state.sampleFolder);

    const auto file = getStateFile();
    file.getParentDirectory().createDirectory();
    // Writes UTF-8 without a byte order mark and with line endings as they are; JUCE fills a
    // temporary file first and then puts it in place of the old one.
    file.replaceWithText (Tazu::toJsonText (juce::var (entries)), false, false, nullptr);
}

bool ProductManager::isMessageThread() const
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

bool ProductManager::checkMessageThread (const char* operation) const
{
    if (isMessageThread())
        return true;
    productlog::write (juce::String ("ProductManager::") + operation + " called off the message thread", productlog::error);
    jassertfalse;
    return false;
}

//==============================================================================
void ProductManager::setAutoUpdate (bool shouldAutoUpdate)
{
    checkMessageThread ("setAutoUpdate");
    autoUpdate = shouldAutoUpdate;
}

void ProductManager::setShowNotifications (bool shouldShow)
{
    checkMessageThread ("setShowNotifications");
    showNotifications = shouldShow;
}

void ProductManager::setPluginFormats (const PluginFormats& newFormats)
{
    checkMessageThread ("setPluginFormats");
    const juce::ScopedLock lock (optionsLock);
    formats = newFormats;
}

// Returns a copy made under the lock, so the caller does not see a half-written set of flags.
ProductManager::PluginFormats ProductManager::getPluginFormats() const
{
    const juce::ScopedLock lock (optionsLock);
    return formats;
}

void ProductManager::setVst2Folder (const juce::String& folder)
{
    checkMessageThread ("setVst2Folder");
    const juce::ScopedLock lock (optionsLock);
    vst2Folder = folder;
}

juce::String ProductManager::getVst2Path() const
{
    const juce::ScopedLock lock (optionsLock);
    return vst2Folder;
}

void ProductManager::setUserFolderRoot (const juce::String& root)
{
    checkMessageThread ("setUserFolderRoot");
    userFolderRoot = root;
}

//==============================================================================
ProductManager::PendingTask::PendingTask (ProductManager& manager)
    : owner (&manager), load (manager.addPendingTask()), active (true)
{
}

ProductManager::PendingTask::PendingTask (PendingTask&& other) noexcept
    : owner (std::move (other.owner)), load (other.load), active (std::exchange (other.active, false))
{
}

ProductManager::PendingTask& ProductManager::PendingTask::operator= (PendingTask&& other) noexcept
{
    // Moving a token onto itself would otherwise finish a task that is still running.
    if (this != &other)
    {
        finish();
        owner = std::move (other.owner);
        load = other.load;
        active = std::exchange (other.active, false);
    }
    return *this;
}

ProductManager::PendingTask::~PendingTask()
{
    finish();
}

void ProductManager::PendingTask::finish()
{
    // A moved-from or already finished token stops here, so the count drops once per task.
    if (! std::exchange (active, false))
        return;

    const auto taskLoad = load;
    auto done = [weak = owner, taskLoad]
    {
        // The manager is destroyed on the message thread too, so it cannot vanish between this
        // test and the call.
        if (auto* manager = weak.get())
            manager->pendingTaskFinished (taskLoad);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        done();
    else
        juce::MessageManager::callAsync (std::move (done));
}

// The returned load number ties the task to the catalogue load it began in.
int ProductManager::addPendingTask()
{
    ++pendingTasks;
    return catalogueLoad;
}

void ProductManager::pendingTaskFinished (int load)
{
    // A task begun in load 3 that ends during load 4 is not counted, or it would bring the check
    // forward; the second test keeps the count from going below zero.
    if (load != catalogueLoad || pendingTasks <= 0)
        return;
    if (--pendingTasks == 0)
        checkDeepVerified();
}
