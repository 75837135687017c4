#include <HttpLibraryWarmUp.h>

#include <CurlManager.h>
#include <CurlSetup.h>

#include <gtest/gtest.h>

TEST (HttpLibraryWarmUp, SetsUpTheOneSharedInstanceThatEarlyUsersGetToo)
{
    std::shared_ptr<Tazu::CurlManager> early;
    {
        HttpLibraryWarmUp warmUp;
        early = Tazu::CurlManager::getInstance(); // may ask while the thread still sets up
        const auto share = warmUp.wait();
        ASSERT_NE (share, nullptr);
        EXPECT_EQ (share.get(), (void*) early.get());
        EXPECT_EQ (warmUp.wait(), share) << "waiting again returns the same share";
    }
    // The warm-up has gone; the early share keeps the set-up alive.
    EXPECT_EQ (Tazu::CurlManager::getInstance(), early);
    EXPECT_TRUE (Tazu::getCurlVersion().startsWith ("curl "));
}

TEST (HttpLibraryWarmUp, ItsShareAloneKeepsTheSetUpUntilItGoes)
{
    std::weak_ptr<void> seen;
    {
        HttpLibraryWarmUp warmUp;
        seen = warmUp.wait();
        EXPECT_FALSE (seen.expired());
    }
    EXPECT_TRUE (seen.expired()) << "nobody else held a share";
}
