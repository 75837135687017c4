#pragma once

#include <juce_core/juce_core.h>

/** The code-signature check of the application's downloaded installer: the file must be
    its payload followed by the 64-byte Ed25519 signature of the payload and the 8 ASCII
    bytes "TAZUSIG1", signed with the maker's key of the build
    (Tazu::BuildSettings::signingPublicKeyHex); the check itself is Tazu::CodeSignature.
    Stateless; any thread. */
namespace InstallerSignature
{
/** True only for a readable file whose trailer holds a valid signature of the rest. */
bool isValid (const juce::File& file);

/** The same against another raw public key, given as 64 hex digits. */
bool isValid (const juce::File& file, const juce::String& publicKeyHex);
} // namespace InstallerSignature
