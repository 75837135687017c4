/*
 * Makes a file that must not exist yet, restricts it to the user, then writes, flushes and closes
 * it, with one flag carrying any failure to the result.
 */
#include "NewFile.h"

#include "PrivateFiles.h"
#include "WindowsText.h"

namespace Tazu
{
bool writeNewPrivateFile (const juce::File& file, const void* data, size_t size)
{
    windows::OwnedHandle handle (CreateFileW (windows::wide (file.getFullPathName()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (! handle)
        return false;
    // The user-only access list goes on before any byte is written.
    bool ok = PrivateFiles::tighten (file);

    auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (ok && written < size)
    {
        DWORD n = 0;
        const auto chunk = (DWORD) juce::jmin (size - written, (size_t) (1u << 30));
        ok = WriteFile (handle.handle, bytes + written, chunk, &n, nullptr) && n > 0;
        written += n;
    }
    // The calls stand before "&& ok" so that they run after a failed write too; the file itself
    // then stays on disk.
    ok = FlushFileBuffers (handle.handle) && ok;
    ok = CloseHandle (handle.release()) && ok;
    return ok;
}
} // namespace Tazu
