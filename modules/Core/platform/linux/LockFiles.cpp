/*
 * Opens or creates a lock file, closed on exec so started programs cannot hold it.
 */
#include "LockFiles.h"

#include <fcntl.h>
#include <unistd.h>

namespace Tazu
{

int openLockFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace Tazu
