#include "FileAccess.h"

#include "WindowsText.h"

#include <vector>

namespace Tazu::FileAccess
{
namespace
{
    constexpr DWORD genericRead = 0x120089, genericWrite = 0x120116, genericExecute = 0x1200A0, genericAll = 0x1F01FF;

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
        if (name.empty() || name.size() >= MAX_PATH)
            return false;

        const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
        DWORD needed = 0;
        GetFileSecurityW (name.c_str(), parts, nullptr, 0, &needed);
        if (needed == 0)
            return false;
        std::vector<unsigned char> descriptor (needed);
        if (! GetFileSecurityW (name.c_str(), parts, descriptor.data(), needed, &needed))
            return false;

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
            if (AccessCheck (descriptor.data(), token, access, &mapping, &privileges, &privilegesSize, &grantedAccess, &status))
                granted = status != FALSE && (grantedAccess & access) == access;
            CloseHandle (token);
        }
        RevertToSelf();
        return granted;
    }
} // namespace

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
} // namespace Tazu::FileAccess
