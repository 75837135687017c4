/*
 * Picks each setting from a macro fixed at build time. The two service addresses and the CA file
 * go through one helper that, in a test build, looks at the environment first; the signing key
 * bypasses it and comes from its macro alone.
 */
#include "BuildSettings.h"
#include "BuildConfig.h"

namespace Tazu
{

namespace
{
    juce::String fromBuildOrEnvironment (const char* variable, const char* builtIn)
    {
        if (BuildSettings::isTestBuild())
        {
            auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
            // An unset or empty variable falls through to the built-in value, so an override
            // cannot blank a setting.
            if (value.isNotEmpty())
                return value;
        }
        return juce::String::fromUTF8 (builtIn);
    }

    juce::String withoutTrailingSlash (juce::String s)
    {
        while (s.endsWithChar ('/'))
            s = s.dropLastCharacters (1);
        return s;
    }
} // namespace

bool BuildSettings::isTestBuild() { return TAZU_TEST_BUILD != 0; }

juce::String BuildSettings::serviceBaseUrl()
{
    return withoutTrailingSlash (fromBuildOrEnvironment ("TAZU_SERVICE_URL", TAZU_BUILD_SERVICE_URL));
}

juce::String BuildSettings::versionServiceUrl()
{
    return withoutTrailingSlash (fromBuildOrEnvironment ("TAZU_VERSION_URL", TAZU_BUILD_VERSION_URL));
}

juce::String BuildSettings::caFile() { return fromBuildOrEnvironment ("TAZU_CA_FILE", TAZU_BUILD_CA_FILE); }

juce::String BuildSettings::signingPublicKeyHex() { return juce::String::fromUTF8 (TAZU_BUILD_SIGNING_PUBKEY_HEX); }

} // namespace Tazu
