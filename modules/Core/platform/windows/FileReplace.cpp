/*
 * Replaces a file's whole content by writing a new file beside it and then swapping that into
 * place, so the target is not touched until the data has been written and flushed. Being in the
 * same folder keeps the swap on one volume. The result separates a sibling that could not be
 * created from other failures, so the caller can choose another way for that case.
 */
#include "FileReplace.h"

#include "WindowsText.h"

namespace Tazu
{

namespace
{
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // needs at least three writes. A write that reports success with 0 bytes counts as failure, or
    // the loop would never end. Size 0 succeeds without touching bytes.
    bool writeAll (HANDLE file, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto chunk = (DWORD) juce::jmin (size, (size_t) (1 << 30));
            DWORD written = 0;
            if (! WriteFile (file, bytes, chunk, &written, nullptr) || written == 0)
                return false;
            bytes += written;
            size -= written;
        }
        return true;
    }

    bool isDiskFull (DWORD error)
    {
        return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
    }
} // namespace

FileReplaceResult replaceFileContent (const juce::File& target, const void* data, size_t size)
{
    // A link stays a link: its target file is the one replaced.
    const auto file = target.isSymbolicLink() ? target.getLinkedTarget() : target;
    const auto path = windows::wide (file.getFullPathName());

    const auto attributes = GetFileAttributesW (path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return FileReplaceResult::failed; // a folder, or a file we may not write: left as it is

    const auto sibling = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const auto siblingPath = windows::wide (sibling.getFullPathName());

    // CREATE_NEW fails if the random name is already taken, so no existing file is overwritten.
    windows::OwnedHandle handle (CreateFileW (siblingPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A full disk is reported as failed rather than noSiblingFile.
    if (! handle)
        return isDiskFull (GetLastError()) ? FileReplaceResult::failed : FileReplaceResult::noSiblingFile;

    bool ok = writeAll (handle.handle, static_cast<const char*> (data), size) && FlushFileBuffers (handle.handle);
    // The handle was opened without sharing, so it must be closed before the file can be moved.
    handle.reset();

    // ReplaceFileW keeps the target's security, attributes and creation time.
    if (ok)
        ok = exists ? (ReplaceFileW (path.c_str(), siblingPath.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                       || MoveFileExW (siblingPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                    : MoveFileExW (siblingPath.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;

    if (! ok)
    {
        // Removes the temporary file so that a failed attempt does not leave it beside the target.
        DeleteFileW (siblingPath.c_str());
        return FileReplaceResult::failed;
    }
    return FileReplaceResult::replaced;
}

} // namespace Tazu
