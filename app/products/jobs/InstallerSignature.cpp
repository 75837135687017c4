/*
 * Reduces the shared signature check to a yes or no: every result other than valid, whatever its
 * cause, becomes false.
 */
#include "InstallerSignature.h"

#include <platform/CodeSignature.h>

namespace InstallerSignature
{
bool isValid (const juce::File& file)
{
    return Tazu::CodeSignature::checkFile (file) == Tazu::CodeSignature::Result::valid;
}

bool isValid (const juce::File& file, const juce::String& publicKeyHex)
{
    return Tazu::CodeSignature::checkFile (file, publicKeyHex) == Tazu::CodeSignature::Result::valid;
}
} // namespace InstallerSignature
