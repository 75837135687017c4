#include "LockFiles.h"

#include "KnownFolders.h"

#include <fcntl.h>
#include <unistd.h>

namespace Tazu
{

juce::File lockFileFor (const juce::String& name)
{
    juce::String safe;
    for (auto c : name)
        safe << ((juce::CharacterFunctions::isLetterOrDigit (c) && c < 128) || c == '.' || c == '_' || c == '-'
                     ? juce::String::charToString (c)
                     : juce::String ("_"));
    return KnownFolders::runtimeFolder().getChildFile (safe + ".lock");
}

int openLockFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace Tazu
