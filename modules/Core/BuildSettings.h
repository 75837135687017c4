#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Values fixed when the program was built. A test build also takes the service
    addresses and the CA bundle from the environment ("TAZU_SERVICE_URL",
    "TAZU_VERSION_URL", "TAZU_CA_FILE"); a release build never does, so it cannot
    be pointed at another server. Any thread. */
struct BuildSettings
{
    static bool isTestBuild();

    /** Base address of the content service, without a trailing slash. */
    static juce::String serviceBaseUrl();

    /** Address that answers the version-history query, without a trailing slash. */
    static juce::String versionServiceUrl();

    /** CA bundle every HTTPS request verifies against; empty means the system's. */
    static juce::String caFile();

    /** Hex of the Ed25519 public key that signs installers; empty when none was built in. */
    static juce::String signingPublicKeyHex();
};

} // namespace Tazu
