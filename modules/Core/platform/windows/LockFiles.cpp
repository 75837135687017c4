/*
 * Opens a lock file for reading and writing, making it if missing; sharing denies nothing, so
 * opening alone locks nobody out.
 */
#include "LockFiles.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

namespace Tazu
{

int openLockFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    int fd = -1;
    if (_wsopen_s (&fd, file.getFullPathName().toWideCharPointer(), _O_RDWR | _O_CREAT | _O_NOINHERIT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
        return -1;
    return fd;
}

} // namespace Tazu
