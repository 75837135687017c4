/*
 * Runs createFolders on real temporary folders and checks both its answer and what then stands on
 * the disk. The first test lets eight threads race for one new parent folder over many rounds and
 * counts failures in an atomic, looked at once when the workers are done. The second walks a table
 * of existing, new and blocked paths, where one expected value covers the answer and the disk.
 */
#include <FileWrites.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tazu;

// Threads that make the same new folders at once all succeed: each finds the others'
// folders where it would have made them.
TEST (CreateFolders, FoldersMadeByManyThreadsAtOnceAreNoFailure)
{
    TazuTest::TempFolder temp;
    constexpr int rounds = 40;
    constexpr int threads = 8;
    std::atomic<int> failures { 0 };
    for (int round = 0; round < rounds; ++round)
    {
        // A new root for each round, since there is a race only while the folders do not exist
        // yet.
        const auto root = temp / ("round" + juce::String (round));
        // A starting gate: each worker counts itself in and spins until all eight are there, so
        // that the calls overlap. Without it the first thread could be finished before the last
        // one starts.
        std::atomic<int> ready { 0 };
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([&, t]
                                  {
                                      ++ready;
                                      while (ready.load() < threads)
                                          std::this_thread::yield();
                                      // Siblings under one new parent, as two caches under one cache folder.
                                      const auto folder = root.getChildFile ("cache").getChildFile (t % 2 == 0 ? "images" : "products");
                                      if (! createFolders (folder) || ! folder.isDirectory())
                                          ++failures; });
        // Joined within the round, because the workers hold references to its root and ready.
        for (auto& w : workers)
            w.join();
    }
    EXPECT_EQ (failures.load(), 0);
}

TEST (CreateFolders, FoldersAreMadeWhereTheyCanBe)
{
    TazuTest::TempFolder temp;
    const auto file = temp / "file";
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case
    {
        const char* label;
        juce::File folder;
        bool made;
    };
    const Case cases[] = {
        { "existing folder", temp.get(), true },
        { "new nested folders", temp / "a/b/c", true },
        { "a file stands there", file, false },
        { "below a file", temp / "file/sub", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (createFolders (c.folder), c.made);
        EXPECT_EQ (c.folder.isDirectory(), c.made);
    }
    // The two refused cases must not have replaced the file that was in the way.
    EXPECT_EQ (file.loadFileAsString(), "x");
}
