#include "../controller/ControllerFixture.h"

#include "views/progress/ProgressFormatter.h"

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
    ProgressFormatter formatter (*manager);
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
    TazuTest::pumpUntil ([]
                         { return false; },
                         600); // the last ticks

    ASSERT_GE (seen.size(), 2u);
    // While queued: a percentage, and in the first seconds of the batch no estimate yet.
    const auto firstQueued = std::find_if (seen.begin(), seen.end(), [] (const Seen& s)
                                           { return s.queueSize > 0; });
    ASSERT_NE (firstQueued, seen.end());
    EXPECT_TRUE (firstQueued->percent.endsWith ("%"));
    EXPECT_EQ (firstQueued->remaining, "...");

    // Once the file list was in, the total is the product's listed bytes.
    const auto withTotal = std::find_if (seen.begin(), seen.end(), [] (const Seen& s)
                                         { return s.queueSize > 0 && s.total != "0.00 "; });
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
                              { return s.queueSize > 0 && s.progress > 0.0 && s.progress < 1.0 && s.downloaded != "0.00 "; }));

    // An empty queue empties the texts.
    const auto& end = seen.back();
    EXPECT_EQ (end.queueSize, 0);
    EXPECT_TRUE (end.percent.isEmpty());
    EXPECT_TRUE (end.total.isEmpty());
    EXPECT_EQ (formatter.progress, 0.0);
    EXPECT_FALSE (formatter.isTicking());
}
