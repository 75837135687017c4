#include <BuildSettings.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
struct ScopedEnv
{
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        if (auto* old = std::getenv (n))
            previous = old, hadValue = true;
        setenv (n, value, 1);
    }
    ~ScopedEnv()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

TEST (BuildSettings, TestBuildTakesAddressesFromTheEnvironmentWithoutTrailingSlash)
{
    ASSERT_TRUE (Tazu::BuildSettings::isTestBuild());
    ScopedEnv service ("TAZU_SERVICE_URL", "https://127.0.0.1:1234//");
    ScopedEnv version ("TAZU_VERSION_URL", "https://localhost:99/");
    ScopedEnv ca ("TAZU_CA_FILE", "/x/ca.pem");
    EXPECT_EQ (Tazu::BuildSettings::serviceBaseUrl(), "https://127.0.0.1:1234");
    EXPECT_EQ (Tazu::BuildSettings::versionServiceUrl(), "https://localhost:99");
    EXPECT_EQ (Tazu::BuildSettings::caFile(), "/x/ca.pem");
}

TEST (BuildSettings, EmptyEnvironmentFallsBackToTheBuiltInAddress)
{
    ScopedEnv service ("TAZU_SERVICE_URL", "");
    EXPECT_TRUE (Tazu::BuildSettings::serviceBaseUrl().startsWith ("https://"));
    EXPECT_FALSE (Tazu::BuildSettings::serviceBaseUrl().endsWithChar ('/'));
}
