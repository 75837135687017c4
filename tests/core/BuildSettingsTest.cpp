/*
 * Checks that the service addresses and the CA file path come from environment variables in a test
 * build, and that an empty address variable gives way to a built-in https address.
 */
#include "TestSandbox.h"

#include <BuildSettings.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Restores the variable on leaving the scope. The old value is copied because a later change may
// invalidate getenv's pointer; hadValue tells an empty variable from an unset one.
struct ScopedEnv
{
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        if (auto* old = std::getenv (n))
            previous = old, hadValue = true;
        TazuTest::setEnvironment (n, value);
    }
    ~ScopedEnv() { TazuTest::setEnvironment (name, hadValue ? previous.c_str() : nullptr); }
    const char* name;
    std::string previous;
    bool hadValue = false;
};
} // namespace

TEST (BuildSettings, TestBuildTakesAddressesFromTheEnvironmentWithoutTrailingSlash)
{
    ASSERT_TRUE (Tazu::BuildSettings::isTestBuild());
    // Two slashes at the end, so removing just one would fail.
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
