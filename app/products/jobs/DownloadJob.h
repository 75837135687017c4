#pragma once

#include "../Placeholders.h"
#include "../ProductManager.h"

#include <CurlInputStream.h>
#include <MultiplexedCurl.h>

#include "DownloadJobSink.h"

#include <set>

class DownloadCommits;

/** Downloads or updates one product: fetches its file list, caches it without the
    download URLs, fetches every missing or changed file over the manager's shared
    transfers, checks and writes each one, hands installers to the installer pool and
    verifies the result. Each file goes through a DownloadJobSink, which checks its size
    and CRC-32C before it appears under the target's name.
    Threads: made on the message thread; runJob, the transfers and their reports run on
    the download pool's thread; cancel comes from the message thread; the destructor runs
    on whichever thread removes or finishes the job and posts downloadFinished. */
class ProductManager::DownloadJob : public juce::ThreadPoolJob
{
public:
    DownloadJob (ProductManager& owner, int productId);
    ~DownloadJob() override;

    JobStatus runJob() override;

    /** Message thread: stops the job; with removeFiles the product's files are deleted
        when it ends. Returns the previous cancelled state. */
    bool cancel (bool removeFiles);

    int getProductId() const { return productId; }

    /** Suffix of the temporary file a download is written to beside its target. */
    static constexpr const char* partSuffix = ".tazu-part"; // as downloadtemps::suffix

private:
    juce::String loadFileList();
    void processFileList (const juce::String& reply);
    bool downloadFiles();
    void addUrl (Tazu::MultiplexedCurl& curl, const product::File& file, juce::String url);
    void report (Tazu::MultiplexedCurl::Transfer& transfer, const product::File& file, DownloadJobSink& sink);
    /** True when the sink went to the writer thread (the job leaves it alone until then). */
    bool checkFile (const product::File& file, const juce::URL& url, juce::int64 received, DownloadJobSink& sink);
    void takeCommitResults();
    void verifyDownload();
    void failDownload (bool stopAll, bool permissionError, bool outOfSpace = false);
    void resolveListedPaths();
    bool shouldStop() const;
    bool allContentVerified() const;

    ProductManager* owner;
    int productId;
    std::atomic<bool> failed { false };
    std::atomic<bool> cancelled { false };
    std::atomic<bool> removeFiles { false };
    std::atomic<bool> cancelledByUser { false };
    std::atomic<bool> ranToEnd { false }; // runJob ended without being stopped from outside
    std::shared_ptr<product::FileList> fileList;
    juce::var listDocument; // the reply parsed once, while the list is processed
    ResolvedListedPaths listedPaths; // the list's names, answered on the job's thread
    juce::WeakReference<ProductManager> weakOwner;
    juce::String name;
    bool permanentFailure = false;
    bool hostUnreachable = false; // a file host gave no reply to several connections in a row
    bool writeFailure = false;
    bool listWasKnown = true; // a list was loaded before this job fetched one
    juce::String listFailure; // why loadFileList returned no list
    bool installerStarted = false; // the installer job verifies the product once it ran
    std::vector<std::unique_ptr<DownloadJobSink>> sinks;
    DownloadJobSink::Folders madeFolders; // folders made by the current downloadFiles call
    std::unique_ptr<DownloadCommits> commits; // puts the checked files in place meanwhile
    juce::CriticalSection listRequestLock;
    Tazu::CurlInputStream* listRequest = nullptr; // the file-list request while it runs

    JUCE_DECLARE_NON_COPYABLE (DownloadJob)
};
