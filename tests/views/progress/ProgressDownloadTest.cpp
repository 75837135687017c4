#include "../controller/ControllerFixture.h"

#include "views/content/GUI_ProductCard.h"
#include "views/progress/ProgressFormatter.h"

#include <LogWatch.h>
#include <SystemProbes.h>

namespace
{
struct Seen
{
    int queueSize;
    juce::String percent, downloaded, total, remaining;
    double progress;
};

using ProgressDownloadTest = ServiceManagerFixture;
} // namespace

TEST_F (ProgressDownloadTest, ARealDownloadGoesFromTheFirstTextsToEmptyOnes)
{
    ProgressFormatter formatter (*manager, *behaviour);
    std::vector<Seen> seen;
    auto subscription = formatter.subscribe (this, [&]
                                             { seen.push_back ({ formatter.lastQueueSize, formatter.percentText, formatter.downloadedText, formatter.totalText, formatter.remainingText, formatter.progress }); });

    constexpr int deepPads = 110101;
    juce::int64 listed = 0;
    for (const auto& file : service->fileList (deepPads))
        listed += (juce::int64) file.size;
    ASSERT_GT (listed, 0);

    // Each file takes a moment, so the formatter's ticks see the download under way.
    TazuService::Fault slowFiles;
    slowFiles.path = "/files/110101/*";
    slowFiles.delayMs = 250;
    service->addFault (slowFiles);

    auto& product = manager->getProduct (deepPads);
    product.status = product::Instance::download;
    manager->queueDownload (deepPads, false);
    ASSERT_GE (manager->getQueuePosition (deepPads), 0);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && product.isIdle(); },
                                      60000));
    // The last ticks: the formatter reports the empty queue and stops its timer.
    TazuTest::pumpUntil ([&]
                         { return ! seen.empty() && seen.back().queueSize == 0 && ! formatter.isTicking(); });

    ASSERT_GE (seen.size(), 2u);
    // While queued: a percentage, and in the first seconds of the batch no estimate yet.
    const auto firstQueued = std::find_if (seen.begin(), seen.end(), [] (const Seen& s)
                                           { return s.queueSize > 0; });
    ASSERT_NE (firstQueued, seen.end());
    EXPECT_TRUE (firstQueued->percent.endsWith ("%"));
    EXPECT_EQ (firstQueued->remaining, "...");

    // Once the file list was in, the total is the product's listed bytes.
    const auto withTotal = std::find_if (seen.begin(), seen.end(), [] (const Seen& s)
                                         { return s.queueSize > 0 && s.total.isNotEmpty(); });
    ASSERT_NE (withTotal, seen.end());
    EXPECT_EQ (withTotal->total, formatSize (listed, 1000, 2, false));

    // The progress never goes back while the queue holds the product.
    double last = 0.0;
    for (const auto& s : seen)
        if (s.queueSize > 0)
        {
            EXPECT_GE (s.progress, last);
            last = s.progress;
        }

    // Progress reports during the download recomputed the texts on the timer's ticks.
    EXPECT_TRUE (std::any_of (seen.begin(), seen.end(), [] (const Seen& s)
                              { return s.queueSize > 0 && s.progress > 0.0 && s.progress < 1.0 && s.downloaded.isNotEmpty() && s.downloaded != "0.00 B"; }));

    // An empty queue empties the texts.
    const auto& end = seen.back();
    EXPECT_EQ (end.queueSize, 0);
    EXPECT_TRUE (end.percent.isEmpty());
    EXPECT_TRUE (end.total.isEmpty());
    EXPECT_EQ (formatter.progress, 0.0);
    EXPECT_FALSE (formatter.isTicking());
}

TEST_F (ProgressDownloadTest, OneExpansionDownloadingAloneShowsTheSameShareOnItsCardTheBarAndInBytes)
{
    ProgressFormatter formatter (*manager, *behaviour);
    constexpr int tapeKits = 120101; // 8 small kits and 30 large samples
    auto& product = manager->getProduct (tapeKits);

    struct Sample
    {
        double bar, card, bytes, files;
    };
    std::vector<Sample> samples;
    auto subscription = formatter.subscribe (this, [&]
                                             {
                                                 if (formatter.lastQueueSize != 1 || formatter.totalBytes <= 0)
                                                     return;
                                                 const auto totals = manager->getDownloadTotals();
                                                 samples.push_back ({ formatter.progress,
                                                                      GUI_ProductCard::ringProgress (product),
                                                                      (double) formatter.downloadedBytes / (double) formatter.totalBytes,
                                                                      totals.files > 0 ? (double) totals.completedFiles / (double) totals.files : 0.0 }); });

    // The bodies trickle, so the large samples are seen half done while the kits are in.
    TazuService::Fault trickle;
    trickle.path = "/files/" + std::to_string (tapeKits) + "/*";
    trickle.body = TazuService::Fault::Body::trickle;
    trickle.trickleBytesPerSecond = 150'000; // slow enough that a late report is a small lag
    service->addFault (trickle);

    product.status = product::Instance::download;
    manager->queueDownload (tapeKits, false);
    ASSERT_EQ (manager->getQueueSize(), 1) << "the expansion downloads alone";
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && product.isIdle(); },
                                      120000));

    ASSERT_GE (samples.size(), 3u);
    // The card's share is the last report of the download: 50 ms or one thousandth behind
    // the bytes, more on a busy machine.
    constexpr double cardMargin = 0.05;
    // A card that showed the share of files, even one file behind, would be outside its
    // margin wherever files and bytes are further apart than this.
    const double parted = cardMargin + 1.0 / (double) service->fileList (tapeKits).size();
    bool filesAndBytesParted = false;
    double widest = 0.0;
    for (const auto& s : samples)
    {
        widest = std::max (widest, std::abs (s.files - s.bytes));
        EXPECT_NEAR (s.bar, s.bytes, 0.001); // read at the same moment
        EXPECT_NEAR (s.card, s.bytes, cardMargin);
        filesAndBytesParted = filesAndBytesParted || std::abs (s.files - s.bytes) > parted;
    }
    // The samples' order decides whether the two shares ever part; a run where they did
    // not cannot tell them apart, which is reported as a skip rather than a pass.
    if (! filesAndBytesParted)
        GTEST_SKIP() << "the download never showed files and bytes apart, so this run shows nothing ("
                     << samples.size() << " samples, at most " << widest << " apart)";
}

TEST_F (ProgressDownloadTest, ADownloadThatFailedLeavesTheBatchFiguresToTheRestOfTheBatch)
{
    ProgressFormatter formatter (*manager, *behaviour);
    constexpr int starterPack = 110103; // small, requires nothing
    constexpr int tapeKits = 120101;
    auto& failing = manager->getProduct (starterPack);

    juce::int64 listedKits = 0;
    const auto kitFiles = service->fileList (tapeKits);
    for (const auto& file : kitFiles)
        listedKits += (juce::int64) file.size;
    ASSERT_GT (listedKits, 0);

    // The first product's files are refused, so it fails after its file list came; the
    // second one's files are held back, so it stays in the batch with its list known.
    TazuService::Fault refused, heldBack;
    refused.path = "/files/" + std::to_string (starterPack) + "/*";
    refused.status = 403;
    heldBack.path = "/files/" + std::to_string (tapeKits) + "/*";
    heldBack.delayMs = 20000;
    service->addFault (refused);
    service->addFault (heldBack);

    LogWatch log;
    failing.status = product::Instance::download;
    manager->getProduct (tapeKits).status = product::Instance::download;
    manager->queueDownload (starterPack, false);
    manager->queueDownload (tapeKits, false);
    ASSERT_EQ (manager->getQueueSize(), 2);

    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueuePosition (starterPack) < 0 && failing.isIdle()
                                               && manager->getDownloadTotals().totalBytes >= listedKits; },
                                      30000))
        << "the first download never failed, or the second one's list never came";
    EXPECT_EQ (log.count ("Welko Starter Pack: Failed to download", Tazu::ERR), 1) << log.allText();

    // The batch goes on with the one product left: its files are all the figures count.
    const auto totals = manager->getDownloadTotals();
    EXPECT_EQ (totals.totalBytes, listedKits);
    EXPECT_EQ (totals.files, (int) kitFiles.size());
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter.lastQueueSize == 1 && formatter.totalBytes == listedKits; },
                                      5000))
        << "the formatter's total: " << formatter.totalBytes << " of " << listedKits;
}
