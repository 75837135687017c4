#include "LockFiles.h"

#include "KnownFolders.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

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
    int fd = -1;
    if (_wsopen_s (&fd, file.getFullPathName().toWideCharPointer(), _O_RDWR | _O_CREAT | _O_NOINHERIT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return fd;
}

} // namespace Tazu
