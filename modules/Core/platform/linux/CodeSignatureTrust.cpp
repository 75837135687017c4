/*
 * Checks a file's signature against the public key from the build settings.
 */
#include "CodeSignature.h"

#include "../BuildSettings.h"

namespace Tazu::CodeSignature
{
Result checkFile (const juce::File& file)
{
    return checkFile (file, BuildSettings::signingPublicKeyHex());
}
} // namespace Tazu::CodeSignature
