/*
 * Turns a lock's name into a file path in the runtime folder.
 */
#include "LockFiles.h"

#include "KnownFolders.h"

namespace Tazu
{

juce::File lockFileFor (const juce::String& name)
{
    juce::String safe;
    // The c < 128 test is needed because isLetterOrDigit also accepts letters such as é.
    for (auto c : name)
        safe << ((juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) || c == '.' || c == '_' || c == '-'
                     ? juce::String::charToString (c)
                     : juce::String ("_"));
    return KnownFolders::runtimeFolder().getChildFile (safe + ".lock");
}

} // namespace Tazu
