/*
 * Checks and changes files by asking Windows directly. The permission queries share one helper
 * that compares a file's security descriptor with this process's token, without opening the file
 * for reading or writing. The rest resolve links to a final path, create and remove files and
 * folders, and test whether a file belongs to the current user. Failures come back as false or an
 * empty string, so a caller cannot tell a missing file from a refused query.
 */
#include "FileAccess.h"

#include "WindowsText.h"

#include <cstring>
#include <vector>

namespace Tazu::FileAccess
{
namespace
{
    constexpr DWORD genericRead = 0x120089, genericWrite = 0x120116, genericExecute = 0x1200A0, genericAll = 0x1F01FF;

    // An empty path is answered here with the same value the system uses for failure, so callers
    // need a single test. For a link these are the attributes of the link itself, not of its
    // target.
    DWORD attributesOf (const juce::File& path)
    {
        const auto text = path.getFullPathName();
        if (text.isEmpty())
            return INVALID_FILE_ATTRIBUTES;
        return GetFileAttributesW (windows::wide (text).c_str());
    }

    /** AccessCheck of the path's security descriptor against this process's own token. */
    bool mayAccess (const juce::File& path, DWORD wanted)
    {
        const auto name = windows::wide (path.getFullPathName());
        // Paths of MAX_PATH characters or more are reported as not accessible, whatever their real
        // permissions are.
        if (name.empty() || name.size() >= MAX_PATH)
            return false;

        const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        DWORD needed = 0;
        // The first call is meant to fail: with no buffer it only reports the size needed. A size
        // still at 0 means the descriptor cannot be read at all.
        GetFileSecurityW (name.c_str(), parts, nullptr, 0, &needed);
        if (needed == 0)
            return false;
        std::vector<unsigned char> descriptor (needed);
        if (! GetFileSecurityW (name.c_str(), parts, descriptor.data(), needed, &needed))
            return false;

        // AccessCheck accepts only an impersonation token, and a process token is a primary one.
        // This gives the current thread an impersonation copy of the process's own identity.
        if (! ImpersonateSelf (SecurityImpersonation))
            return false;

        bool granted = false;
        HANDLE token = nullptr;
        if (OpenThreadToken (GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        {
            GENERIC_MAPPING mapping { genericRead, genericWrite, genericExecute, genericAll };
            DWORD access = wanted;
            MapGenericMask (&access, &mapping);
            PRIVILEGE_SET privileges {};
            DWORD privilegesSize = sizeof (privileges);
            DWORD grantedAccess = 0;
            BOOL status = FALSE;
            // The call succeeding only means the check could be made; the verdict is in status.
            // The granted bits must also cover each bit asked for, so partial access counts as
            // none.
            if (AccessCheck (descriptor.data(), token, access, &mapping, &privileges, &privilegesSize, &grantedAccess, &status))
                granted = status != FALSE && (grantedAccess & access) == access;
            CloseHandle (token);
        }
        // Runs whether or not the token could be opened. Returning earlier would leave the thread
        // impersonating after the call.
        RevertToSelf();
        return granted;
    }
} // namespace

// Looks at the link itself, so a link whose target is gone still exists here.
bool exists (const juce::File& path)
{
    return attributesOf (path) != INVALID_FILE_ATTRIBUTES;
}

bool mayRead (const juce::File& path) { return mayAccess (path, genericRead); }
bool mayWrite (const juce::File& path) { return mayAccess (path, genericWrite); }
bool mayExecute (const juce::File& path) { return mayAccess (path, genericExecute); }

bool isReadOnly (const juce::File& path)
{
    // On a folder the attribute only marks a customised folder; files alone are read-only by it.
    const auto attributes = attributesOf (path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
           && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

juce::String realPath (const juce::File& path)
{
    // No access rights are requested, since only the name is needed, and full sharing avoids
    // clashes with other open handles. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be
    // opened. Links are followed, so the handle stands for the final target.
    windows::OwnedHandle handle (CreateFileW (windows::wide (path.getFullPathName()).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (! handle)
        return {};
    std::vector<wchar_t> buffer (MAX_PATH + 1);
    auto length = GetFinalPathNameByHandleW (handle.handle, buffer.data(), (DWORD) buffer.size(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // On success the length leaves out the terminating null and is below the buffer size. A length
    // at or above it is the size required, so the call is repeated once with a larger buffer.
    if (length >= buffer.size())
    {
        buffer.resize (length + 1);
        length = GetFinalPathNameByHandleW (handle.handle, buffer.data(), (DWORD) buffer.size(), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (length == 0 || length >= buffer.size())
        return {};
    auto text = windows::fromWide (buffer.data(), (int) length);
    // The system answers in its long-path form. \\?\UNC\server\share loses eight characters and
    // becomes \\server\share; \\?\C:\a loses four and becomes C:\a.
    if (text.startsWith ("\\\\?\\UNC\\"))
        return "\\\\" + text.substring (8);
    if (text.startsWith ("\\\\?\\"))
        return text.substring (4);
    return text;
}

// CREATE_NEW makes the existence check and the creation one step: if the file is already there,
// nothing is written and the result is false.
bool createNewFile (const juce::File& file, const juce::String& text)
{
    windows::OwnedHandle handle (CreateFileW (windows::wide (file.getFullPathName()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (! handle)
        return false;
    const auto* bytes = text.toRawUTF8();
    const auto length = (DWORD) std::strlen (bytes);
    DWORD written = 0;
    const bool complete = WriteFile (handle.handle, bytes, length, &written, nullptr) && written == length;
    // Closing comes first in the condition so that it happens even after a failed write, and an
    // error reported on closing also counts as failure. The handle is released beforehand so that
    // it is not closed twice.
    return CloseHandle (handle.release()) && complete;
}

// A real folder is refused, even an empty one. For a link to a file, DeleteFileW removes the link
// and leaves its target.
bool removeFile (const juce::File& file)
{
    const auto path = windows::wide (file.getFullPathName());
    const auto attributes = GetFileAttributesW (path.c_str());
    // A link to a folder is removed as a folder; the folder it points to stays.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && RemoveDirectoryW (path.c_str());
    return DeleteFileW (path.c_str()) != FALSE;
}

// Creates one level only: false if the parent is missing or the folder already exists.
bool makeFolder (const juce::File& folder)
{
    return CreateDirectoryW (windows::wide (folder.getFullPathName()).c_str(), nullptr) != FALSE;
}

// True only for something that is neither folder nor link and whose owner is the user this process
// runs as. Any query that fails along the way gives false.
bool isOwnPlainFile (const juce::File& path)
{
    const auto attributes = attributesOf (path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;

    const auto name = windows::wide (path.getFullPathName());
    DWORD needed = 0;
    GetFileSecurityW (name.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    // The owner found below is a pointer into this buffer, so the buffer has to live until the
    // comparison is done.
    std::vector<unsigned char> descriptor (needed);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (! GetFileSecurityW (name.c_str(), OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed)
        || ! GetSecurityDescriptorOwner (descriptor.data(), &owner, &defaulted) || owner == nullptr)
        return false;

    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool same = false;
    DWORD userSize = 0;
    // Asks for the size first, as the user's SID follows the structure and varies in length.
    GetTokenInformation (token, TokenUser, nullptr, 0, &userSize);
    if (userSize > 0)
    {
        std::vector<unsigned char> user (userSize);
        if (GetTokenInformation (token, TokenUser, user.data(), userSize, &userSize))
            same = EqualSid (owner, reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid) != FALSE;
    }
    CloseHandle (token);
    return same;
}
} // namespace Tazu::FileAccess
