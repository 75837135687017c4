/*
 * Makes files and folders that the current user alone may open, and tells whether a folder belongs
 * to that user. The user's identity is read from the process token each time it is needed, for
 * comparing owners and for building the access list. Creating goes through tighten(), which
 * refuses links and sets the list by path, so an item that was already there ends up with the same
 * access as a new one.
 */
#include "PrivateFiles.h"

#include "WindowsText.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace Tazu
{

namespace
{
    /** This process's user (and, under an administrator's token, the default owner of
        what it makes, the Administrators group). */
    struct TokenIdentity
    {
        std::vector<unsigned char> user, owner;

        // When the token cannot be opened both buffers stay empty, the two SIDs are null and
        // isOwnSid() matches nothing.
        TokenIdentity()
        {
            HANDLE token = nullptr;
            if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
                return;
            user = query (token, TokenUser);
            owner = query (token, TokenOwner);
            CloseHandle (token);
        }

        // The SID lies inside the buffer that the structure heads, so the pointer is good only
        // while this object lives.
        PSID userSid() const { return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*> (user.data())->User.Sid; }
        PSID ownerSid() const { return owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*> (owner.data())->Owner; }

        bool isOwnSid (PSID sid) const
        {
            return sid != nullptr && ((userSid() != nullptr && EqualSid (sid, userSid())) || (ownerSid() != nullptr && EqualSid (sid, ownerSid())));
        }

    private:
        static std::vector<unsigned char> query (HANDLE token, TOKEN_INFORMATION_CLASS what)
        {
            DWORD size = 0;
            // This first call is expected to fail: it only reports the size needed, which varies
            // with the length of the SID.
            GetTokenInformation (token, what, nullptr, 0, &size);
            std::vector<unsigned char> data (size);
            if (size == 0 || ! GetTokenInformation (token, what, data.data(), size, &size))
                data.clear();
            return data;
        }
    };

    /** A protected access list that grants the user alone full control (inherited by
        what is made inside a folder). */
    bool setUserOnlyAccess (const juce::File& path, bool folder)
    {
        // Must outlive SetEntriesInAclW, as the entry below points at the SID in its buffer.
        const TokenIdentity identity;
        if (identity.userSid() == nullptr)
            return false;

        EXPLICIT_ACCESSW entry {};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = folder ? (DWORD) SUB_CONTAINERS_AND_OBJECTS_INHERIT : (DWORD) NO_INHERITANCE;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
        entry.Trustee.ptstrName = static_cast<LPWSTR> (identity.userSid());

        PACL acl = nullptr;
        // With no old list to merge into, the new list holds this one entry and nothing else.
        if (SetEntriesInAclW (1, &entry, nullptr, &acl) != ERROR_SUCCESS)
            return false;

        auto name = windows::wide (path.getFullPathName());
        // The protected flag cuts off entries inherited from the parent folder; without it those
        // would still let others in. The owner is left as it is.
        const auto status = SetNamedSecurityInfoW (name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
        LocalFree (acl);
        return status == ERROR_SUCCESS;
    }

    bool isOwnedByUs (const juce::File& path)
    {
        auto name = windows::wide (path.getFullPathName());
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetNamedSecurityInfoW (name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return false;
        // The owner points into the descriptor, so the comparison has to come before the
        // LocalFree.
        const bool own = TokenIdentity().isOwnSid (owner);
        LocalFree (descriptor);
        return own;
    }

    DWORD attributesOf (const juce::File& path)
    {
        return GetFileAttributesW (windows::wide (path.getFullPathName()).c_str());
    }

    // Counts every reparse point, junctions as well as symbolic links. A missing path gives false
    // here, so callers test for that themselves where it matters.
    bool isLink (DWORD attributes)
    {
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }

} // namespace

bool PrivateFiles::isOwnFolder (const juce::File& folder)
{
    const auto attributes = attributesOf (folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && ! isLink (attributes)
           && isOwnedByUs (folder);
}

bool PrivateFiles::renameFolder (const juce::File& folder, const juce::File& target)
{
    // No flags: an existing target is not replaced and a move to another volume fails instead of
    // turning into a copy.
    return MoveFileExW (windows::wide (folder.getFullPathName()).c_str(), windows::wide (target.getFullPathName()).c_str(), 0);
}

bool PrivateFiles::createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    if (! folder.exists())
    {
        // Missing parents get the access they inherit; only the last folder is tightened.
        folder.getParentDirectory().createDirectory();
        // Another process may make the folder after the test above. That is no failure, since the
        // ownership check below decides whether it can be used, and also turns down a plain file
        // of that name.
        if (! CreateDirectoryW (windows::wide (folder.getFullPathName()).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return isOwnFolder (folder) && tighten (folder);
}

bool PrivateFiles::tighten (const juce::File& file)
{
    const auto attributes = attributesOf (file);
    if (attributes == INVALID_FILE_ATTRIBUTES || isLink (attributes))
        return false;
    return setUserOnlyAccess (file, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

bool PrivateFiles::createFile (const juce::File& file)
{
    // A missing file has no attributes and is no link, so it passes on to be made.
    if (isLink (attributesOf (file)))
        return false;
    // OPEN_ALWAYS keeps the content of an existing file. Should a link appear after the check, the
    // flag opens the link itself and not its target.
    windows::OwnedHandle handle (CreateFileW (windows::wide (file.getFullPathName()).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    handle.reset();
    // A failed open shows up here when it left no file: tighten() finds no attributes and returns
    // false.
    return tighten (file);
}

} // namespace Tazu
