#pragma once

#include "CatalogueReader.h"
#include "ContentDrives.h"
#include "Placeholders.h"
#include "ProductFilter.h"
#include "ProductHost.h"
#include "ProductInstance.h"
#include "VerifyResult.h"

#include <DownloadManager.h>
#include <WorkerPool.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tazu
{
class JsonFile;
class ServerLogin;
class GlobalNotifications;
class MultiplexedCurl;
} // namespace Tazu

class ElevatedFileOperations;
struct PluginInstallRecord;

/** The long task of taskStateChanged. */
enum class Task
{
    moveContentFolder = 0
};

/** The phases of a long task; the progress value is 0 with started and finished. */
enum class State
{
    started = 0,
    progress = 1,
    finished = 2
};

/** The content drives' check result: ok when no family is affected. */
struct FolderCheckResult
{
    bool ok = true;
    juce::StringArray families;
};

/** The one owner of the signed-in user's products: the product table, families,
    placeholders, download queue, job pools and the persisted product state.

    Threads: constructed, destroyed and called on the message thread unless an operation
    says otherwise; the operations that must run there check it (a call from another
    thread is logged as an error and stops a debug build). Listener calls are made on the
    message thread only. The send operations, updateProduct and verifyProduct may be
    called from any thread and move themselves to the message thread behind a
    juce::WeakReference<ProductManager>.

    Members that pool threads read while the message thread may change them:
    - products, productIds, families, familiesWithoutContent, placeholders: changed on the
      message thread only, and only while no job runs (reset and stopAll remove all jobs
      first); jobs read them, and copy what they keep.
    - vst2Folder and formats: guarded by optionsLock; read through getVst2Path and
      getPluginFormats (copies). The installer job takes both once, before it starts the
      installer, and records the folder it gave.
    - queue: guarded by queueLock. deepVerifiedThisRun: deepVerifiedLock.
      firstRunFamilies: firstRunLock.
    - autoUpdate, skipSelfUpdate, downloadSpeed, downloadPass: atomic.
    - multiCurl: the download pool's thread only (the batch's first job makes it new);
      the destructor deletes it after every job has ended.
    - notifications: its own locks; queryThreads: its lock.
    Message thread only: listeners, noFamilies, catalogueRead, lastKnownState,
    userFolderRoot, completedDownloads, deferredAutoDownloads, pendingTasks,
    catalogueLoad, queuePaused, showNotifications, batchStartMs, downloadsEnded,
    elevatedRunner, queueRequiredPlugins. Never changed after construction:
    host, silentInstallers, connections, serverLogin, appSettings (which only the message thread
    writes; the migrations that write it are posted there). */
class ProductManager : public juce::ActionBroadcaster,
                       private juce::AsyncUpdater
{
public:
    class PendingTask;

    /** Everything the views learn about products, always on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void familyChanged (const juce::String& family) {}
        virtual void foldersChanged() {}
        virtual void productsChanged() {}
        virtual void productStateChanged (int productId) {}
        virtual void fileListChanged (int productId) {}
        virtual void progressChanged (int productId) {}
        virtual void queueSizeChanged (int size) {}
        virtual void errorReported (const juce::String& message) {}
        /** The catalogue request of the current load failed, or its reply could not be
            processed (already logged); no catalogue of this load is shown (a reply that
            failed while it was applied may have left part of its table). sessionExpired:
            the service refused the session. */
        virtual void catalogueFailed (const juce::String& reason, bool sessionExpired) {}
        virtual void taskStateChanged (Task task, State state, float progress) {}
    };

    /** Coalesces progress notifications from pool threads into one update per burst. */
    class ProgressNotifier;

    struct PluginFormats
    {
        bool vst2 = true, vst3 = true, au = true, aax = true, clap = true;
    };

    struct LastKnownState
    {
        int status = 0;
        double completion = 0.0;
        juce::String presetFolder;
        juce::String sampleFolder;
        std::string verifiedAgainst;
    };

    struct QueueItem
    {
        static constexpr int download = 0, verify = 1;

        product::Instance* product = nullptr;
        int kind = download;
    };

    /** A drive offered for a library folder: its root + "Tazu", and its free bytes. */
    using LibraryCandidate = std::pair<juce::File, juce::int64>;

    /** Runs one batch of folder operations with the process-wide elevated session.
        Tests replace it to watch the batches. Message thread. */
    using ElevatedRunner = std::function<void (ElevatedFileOperations&)>;

    class DownloadJob;
    class UpdateDorvoJob;
    class StartInstallerJob;
    class VerifyJob;
    class FirstRunJob;
    class DeleteProductJob;
    class DeleteFilesJob;
    class MoveContentFolderJob;
    class VerifyContentFolderJob;
    class UpdateFileListJob;
    class TriggerAutoUpdatesJob;
    class QuitJob;
    class CleanupWelkoContentJob;

    /** host: where the drives, their free space and the quit come from; it outlives the
        manager. */
    ProductManager (Tazu::ServerLogin& serverLogin, Tazu::JsonFile& appSettings, ProductHost& host = ProductHost::system());
    ~ProductManager() override;

    ProductHost& getHost() const noexcept { return host; }

    //==============================================================================
    // Core
    void stopAll();
    const std::vector<juce::String>& getFamilies() const { return families; }
    /** The last catalogue reply listed no family; false before the first reply and after a reset. */
    bool hasNoFamilies() const { return noFamilies; }
    juce::String getFamilyFolder (const juce::String& family) const;
    const std::vector<int>& getProductIds() const { return productIds; }
    void setAutoUpdate (bool shouldAutoUpdate);
    void setShowNotifications (bool shouldShow);
    bool getAutoUpdate() const { return autoUpdate; }
    bool getShowNotifications() const { return showNotifications; }
    void setPluginFormats (const PluginFormats& newFormats);
    /** A copy of the format switches. Any thread. */
    PluginFormats getPluginFormats() const;
    const PlaceholderMap& getPlaceholders() const { return placeholders; }
    std::optional<juce::File> findListedFile (const product::Instance& product, const juce::String& extension) const;

    /** The state file in the application data folder. */
    static juce::File getStateFile();

    //==============================================================================
    // Listeners and notifications (send operations: any thread)
    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void sendStateUpdate (int productId);
    void sendFileListUpdated (int productId);
    void sendQueueSizeChange (int size);
    void sendError (const juce::String& message);
    void sendTaskState (Task task, State state, float progressValue);
    void sendProgressUpdate (int productId);

    /** The progress throttle: stores and reports p when it reached 1.0, or rose by at least
        progressStep and progressIntervalMs passed since the last report. Returns whether it
        reported. Any thread. */
    bool notifyProgress (int productId, std::atomic<double>& stored, double p);
    static constexpr double progressStep = 0.001;
    static constexpr juce::int64 progressIntervalMs = 50;

    //==============================================================================
    // Catalogue refresh (message thread)
    void reset();
    void refreshProducts();
    /** Reads one owned-products reply into families, products and the start-up actions. */
    void handleCatalogueReply (const juce::String& replyText);
    /** Logs a failed catalogue request and tells the listeners. */
    void catalogueRequestFailed (const Tazu::DownloadManager::DownloadResult& result);
    /** Replaces the reading of a reply's text into a catalogue (empty: the real reader), so
        a test can make the processing of a reply fail. Tests only; any thread. */
    static void setCatalogueReaderForTesting (std::function<product::Catalogue (const juce::String&)> reader);
    /** Sets every product's visible flag: the display name matches the search and the
        filter (a product::Filter code) admits it at now(). */
    void applyFilter (juce::String search, int filter);

    /** The time the "new" rule reads (the filter, the cards' and the plug-in header's
        badges): the host's clock. */
    juce::Time now() const { return host.now(); }

    //==============================================================================
    // Product table
    product::Instance& getProduct (int productId);
    const product::Instance& getProduct (int productId) const;
    product::Progress& getProgress (int productId);
    bool hasProduct (int productId) const;
    std::shared_ptr<const product::FileList> getFileList (const product::Instance& product) const;
    void updateProduct (int productId, std::function<void (product::Instance&)> change);
    void addProduct (product::Instance& fromCatalogue);
    bool isPrimaryProduct (int productId) const;
    /** The products isPrimaryProduct admits, in table order, from one pass over the table. */
    std::vector<int> getPrimaryProductIds() const;
    bool canUninstall (int productId) const;
    juce::int64 getFamilySize (const juce::String& family) const;
    /** Every family's size as getFamilySize gives it, by lower-case family key, in one pass
        over the table. */
    std::map<juce::String, juce::int64> getFamilySizes() const;
    /** Checks a product's files and sets its status. A start-up task handed over stays
        pending until that status is set (or the check is not run), so that what waits for
        the start-up checks sees every product's status. */
    void verifyProduct (int productId, bool deep, bool autoRepair, std::shared_ptr<PendingTask> startUpTask = {});

    //==============================================================================
    // File lists
    std::shared_ptr<product::FileList> parseFileList (int productId, const juce::String& json);
    /** The same for a document already parsed. */
    std::shared_ptr<product::FileList> parseFileListDocument (int productId, const juce::var& document);
    void updateFileList (const product::Instance& product);
    juce::String replacePlaceholders (const juce::String& path) const;
    /** The containment-checked expansion of a name from outside (see resolveListedPath). */
    juce::File resolveListedPath (const juce::String& name) const;
    /** "cache/products/" + id + ".json" in the application data folder. */
    static juce::File getCachedFileList (int productId);

    //==============================================================================
    // Family settings and content folders (message thread unless static)
    void registerFamily (juce::String family, bool hasContent);
    static juce::File getLibraryFolder (const juce::String& family);
    juce::File getLibraryFolderOf (const juce::String& family) const;
    static juce::File getUserFolder (const juce::String& family);
    juce::File getDefaultLibraryFolder (const juce::String& family, bool nextToOthers) const;
    std::vector<LibraryCandidate> getLibraryCandidateRoots() const;
    void setLibraryFolder (const juce::String& family, const juce::File& folder, bool createFolders);
    bool hasContentFolder (const juce::String& family) const;
    /** Any thread. */
    bool isDeepVerified (const juce::String& family) const;
    /** Any thread (the first-run job calls it on the general pool). */
    void setDeepVerified (const juce::String& family);

    //==============================================================================
    // Content-folder checks and creation
    /** Any thread. The folder and its existing content sub-folders pass the write probe;
        remembered for the run until they change or forgetWriteAccess() is called. */
    static bool hasWriteAccess (const juce::File& folder);
    /** Any thread: every folder is probed again (after a failed write). */
    static void forgetWriteAccess();
    /** Replaces the write probe of one folder (empty: the real one). Tests only. */
    static void setWriteProbeForTesting (std::function<bool (const juce::File&)> probe);
    bool createContentFolders();
    void moveContentFolder (const juce::String& family, const juce::File& newFolder);
    bool isContentFolderAvailable (const juce::String& family) const;
    bool isOnMountedDrive (const juce::File& file) const;
    FolderCheckResult checkContentDrives() const;
    bool verifyContentFolders();
    static juce::int64 getFolderSize (const juce::File& folder);
    static juce::int64 getFileCount (const juce::File& folder);
    void setElevatedRunnerForTesting (ElevatedRunner runner);

    //==============================================================================
    // Operations of the start-up flow that the job layer provides
    void addAutoDownload (juce::String name, juce::String url);
    void runAutoDownload (juce::String name, juce::String url);
    void deleteFiles (juce::StringArray paths);
    void checkDeepVerified();
    void runAutoUpdates();

    /** One pending start-up task of the current catalogue load (a first-run scan, a
        product-details request, the status check of a product whose details are there).
        Made on the message thread or under its lock; finishing it (explicitly or by
        destruction, also when its job is removed unrun) lowers the count exactly once,
        from any thread. A task of an earlier load, ended after a reset, changes nothing. */
    class PendingTask
    {
    public:
        PendingTask() = default;
        explicit PendingTask (ProductManager& manager);
        PendingTask (PendingTask&& other) noexcept;
        PendingTask& operator= (PendingTask&& other) noexcept;
        ~PendingTask();
        void finish();

    private:
        juce::WeakReference<ProductManager> owner;
        int load = 0;
        bool active = false;
    };

    /** pendingTasks + 1 for the current load; returns the load it counts for. */
    int addPendingTask();
    /** pendingTasks - 1 when the load is still current; reaching 0 runs checkDeepVerified. */
    void pendingTaskFinished (int load);

    //==============================================================================
    // Welko migrations of an installed product (any thread: each runs on the message
    // thread, in the order called, when the product is in the table by then)
    void moveWelkoUserContent (int productId);
    void mergeWelkoUserContent (int productId);
    void renameWelkoFxPresets (int productId);
    void renameWelkoTrancegatePresets (int productId);
    /** The four above in the order a successful install needs them. */
    void runWelkoMigrations (int productId);

    //==============================================================================
    // Queue queries used by this layer
    int getQueueSize() const;
    int getQueuePosition (int productId) const;
    bool isQueuedForVerify (int productId) const;

    //==============================================================================
    // File verification (the calling pool thread; blocks it)
    product::VerifyResult verifyFiles (const product::Instance& product, bool deep, bool quiet, std::function<bool()> shouldStop);

    //==============================================================================
    // Download queue (message thread unless said otherwise)
    struct MissingExpansions
    {
        int count = 0;
        juce::int64 bytes = 0;
    };

    struct DownloadTotals
    {
        juce::int64 totalBytes = 0;
        juce::int64 downloadedBytes = 0;
        int files = 0;
        int completedFiles = 0;
    };

    void queueDownload (int productId, bool allExpansions);
    bool canDownload (int productId);
    /** The free-space half of canDownload (the error is sent when there is no room); the
        download job asks it again once it has fetched a list that was not cached. Any thread. */
    bool hasRoomToDownload (int productId);
    MissingExpansions getMissingExpansions (int productId) const;
    void cancel (int productId, bool removeFiles);
    void cancelAll (bool removeFiles);
    bool deleteProduct (int productId);
    /** Download thread. */
    void startInstaller (juce::String installerPath, int productId);
    void quit();
    /** "Exit" while downloading: cancels everything as the queue's stop does (the files of
        a first download go, an update keeps the installed ones) and quits once the stopped
        download jobs have ended and their clean-up runs ahead of the quit (at most
        quitWaitLimitMs). Message thread. */
    void cancelAllAndQuit();
    static constexpr int quitWaitLimitMs = 10000;
    bool hasQueuedDownloads() const;
    bool hasQueuedInstaller() const;
    bool isInstallerRunning() const;
    double getDownloadSpeed() const { return downloadSpeed.load(); }
    DownloadTotals getDownloadTotals() const;
    /** Download thread. */
    void updateDownloadProgress (product::Instance& product);
    /** Closes a download job's queue item; message thread, posted by the job's destructor. */
    void downloadFinished (int productId, bool cancelled, bool removeFiles, bool failed);
    bool isPluginInstalled (int productId, const PluginInstallRecord& record) const;

    //==============================================================================
    // Running plug-ins
    /** Asks the family's running plug-ins and waits up to about 150 ms for an answer.
        Blocks; never on the message thread (the answer arrives there). */
    bool isPluginRunning (const juce::String& family);
    /** The same on a thread of its own; the callback runs on the message thread. */
    void isPluginRunning (const juce::String& family, std::function<void (bool)> callback);
    /** Asks every family in order; calls back once, with the first family that answered
        (or an empty text and false), on the message thread. */
    void isAnyPluginRunning (std::function<void (const juce::String&, bool)> callback);

    //==============================================================================
    // First-run scans
    /** Queues a first-run scan of the family unless one is queued or running for it;
        asPendingTask counts it as a start-up task. True when a scan was queued. Message thread. */
    bool queueFirstRun (const juce::String& family, bool asPendingTask);
    /** A first-run scan of the family is queued or running. Any thread. */
    bool hasFirstRunJob (const juce::String& family) const;

    //==============================================================================
    // Folder changes (message thread; both block it while files move)
    /** Makes folder the VST2 folder; with moveExisting the owned products' VST2 plug-ins
        move along (directly, else in the elevated session). */
    void setVst2Path (const juce::File& folder, bool moveExisting);
    /** Makes root the user-content root; with moveFiles each family's user folder moves
        below it, merging with what is there. */
    void setUserFolder (const juce::File& root, bool moveFiles);
    void pauseQueue() { queuePaused = true; }
    void resumeQueue() { queuePaused = false; }
    bool isQueuePaused() const { return queuePaused; }

    //==============================================================================
    // Folders chosen by the user (set by the shell)
    void setUserFolderRoot (const juce::String& root);
    const juce::String& getUserFolderRoot() const { return userFolderRoot; }
    void setVst2Folder (const juce::String& folder);
    /** A copy of the VST2 folder last given to setVst2Path (or setVst2Folder). Any thread. */
    juce::String getVst2Path() const;
    int getPendingTasks() const { return pendingTasks; }

    /** A catalogue has been read since the last reset. */
    bool hasReadCatalogue() const { return catalogueRead; }

    /** Set to true in unattended mode; the application-update job (download pool) then goes on. */
    std::atomic<bool> skipSelfUpdate { false };
    /** False in unattended mode: queueing a product leaves out the plug-ins it requires
        (category "main", products with their own installer). Message thread. */
    bool queueRequiredPlugins = true;
    /** Start of the current download batch, ms since 1970. */
    juce::int64 batchStartMs = 0;

private:
    friend class ProgressNotifier;

    void handleAsyncUpdate() override;
    /** Reads the reply on the general pool; the table is then built on the message thread,
        unless the manager was reset meanwhile. */
    void readCatalogueReplyAside (juce::MemoryBlock reply);
    /** loadCatalogue, with a failure logged as the reply handler logs it. */
    void applyCatalogue (product::Catalogue catalogue);
    /** A reply whose processing failed ends the load as a failed request does: logged, and
        the listeners hear catalogueFailed. */
    void catalogueProcessingFailed (const juce::String& cause);
    void loadCatalogue (product::Catalogue catalogue);
    /** What follows a family's new library folder once it is stored: its placeholder, the
        registry for Welko, the checks of its products, its first run and the listeners. */
    void adoptLibraryFolder (const juce::String& family, const juce::String& path, bool createFolders);
    void moveStrayUserFiles();
    void readStateFile();
    void writeStateFile() const;
    void setBasePlaceholders();
    void removeAllJobs (int timeoutMs);
    void runElevated (ElevatedFileOperations& batch);
    template <typename Callback>
    void onMessageThread (Callback&& callback);
    bool isMessageThread() const;
    /** True on the message thread; elsewhere logs that the operation was called off it
        (and stops a debug build). */
    bool checkMessageThread (const char* operation) const;
    /** The index of the product's first queue item (of the kind, or of any kind with -1);
        -1 when there is none. The caller holds queueLock. */
    int findQueueItem (int productId, int kind = -1) const;
    product::Instance* findProduct (int productId);
    const product::Instance* findProduct (int productId) const;

    template <typename Callback>
    void callListeners (Callback&& callback);

    /** Runs callback (ProductManager&) later on the message thread, unless the manager has
        gone by then; the one way jobs and other threads reach the manager. Any thread. */
    template <typename Callback>
    void post (Callback&& callback);
    void quitOnceDownloadsEnded (juce::uint32 deadline);

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<ProgressNotifier> progressNotifier;
    std::vector<int> productIds;
    std::unordered_map<int, product::Instance> products;
    std::vector<juce::String> families;
    bool noFamilies = false;
    bool catalogueRead = false;
    std::set<juce::String> familiesWithoutContent;
    PlaceholderMap placeholders;
    std::map<juce::String, bool> deepVerifiedThisRun;
    mutable juce::CriticalSection deepVerifiedLock;
    std::atomic<double> downloadSpeed { 0.0 };
    std::vector<std::pair<juce::String, juce::String>> deferredAutoDownloads;
    Tazu::DownloadManager downloadManager { 30000, 30000 };
    Tazu::ServerLogin& serverLogin;
    Tazu::JsonFile& appSettings;
    ProductHost& host;
    // Before the pools: a pool may still be deleting a finished job (which leaves this set)
    // while the manager's later members go.
    std::set<juce::String> firstRunFamilies; // lower-case keys with a first-run scan queued or running
    mutable juce::CriticalSection firstRunLock;
    Tazu::WorkerPool generalPool;
    Tazu::WorkerPool downloadPool;
    Tazu::WorkerPool installerPool;
    mutable juce::CriticalSection queueLock;
    juce::Array<QueueItem> queue;
    bool silentInstallers = true;
    std::atomic<bool> autoUpdate { true };
    bool showNotifications = true;
    mutable juce::CriticalSection optionsLock; // guards formats and vst2Folder
    PluginFormats formats;
    bool queuePaused = false;
    int connections = 8;
    int pendingTasks = 0;
    int catalogueLoad = 0;
    std::atomic<int> downloadPass { 1 };
    juce::StringArray completedDownloads;
    juce::String vst2Folder;
    juce::String userFolderRoot;
    std::map<int, LastKnownState> lastKnownState;
    std::unique_ptr<Tazu::GlobalNotifications> notifications;
    std::unique_ptr<Tazu::MultiplexedCurl> multiCurl;
    ElevatedRunner elevatedRunner;
    int downloadsEnded = 0; // downloads ended (also failed ones) since the last notification

    /** Threads of the asynchronous plug-in queries; the destructor waits for them, so
        they never outlive the notifications they use. Any thread. */
    class QueryThreads
    {
    public:
        QueryThreads() = default;
        ~QueryThreads();
        void start (std::function<void()> work);

    private:
        juce::CriticalSection lock;
        std::vector<std::unique_ptr<juce::Thread>> workers;
        JUCE_DECLARE_NON_COPYABLE (QueryThreads)
    };

    void firstRunEnded (const juce::String& family);

    QueryThreads queryThreads; // after notifications: destroyed (and joined) before them

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProductManager)
    JUCE_DECLARE_NON_COPYABLE (ProductManager)
};
