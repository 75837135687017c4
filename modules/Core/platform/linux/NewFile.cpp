/*
 * Creates a file that must not exist yet, readable by its owner only, and writes the data through
 * to the disk.
 */
#include "NewFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Tazu
{
bool writeNewPrivateFile (const juce::File& file, const void* data, size_t size)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;

    bool ok = true;
    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (ok && written < size)
    {
        const auto n = ::write (fd, bytes + written, size - written);
        // A signal before any byte was written is no failure, so the write is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            written += (size_t) n;
    }
    // fsync and close come first in their conditions so that both run after a failed write too.
    ok = ::fsync (fd) == 0 && ok;
    ok = ::close (fd) == 0 && ok;
    return ok;
}
} // namespace Tazu
