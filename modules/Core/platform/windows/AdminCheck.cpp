/*
 * Asks Windows whether the caller's token is in the built-in Administrators group; a failed query
 * counts as no.
 */
#include "AdminCheck.h"

#include "WindowsText.h"

namespace Tazu
{

bool isProcessAdministrator()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (! AllocateAndInitializeSid (&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;

    BOOL member = FALSE;
    // Only an enabled membership counts, so an administrator's process that is not elevated gets
    // false.
    if (! CheckTokenMembership (nullptr, administrators, &member))
        member = FALSE;
    FreeSid (administrators);
    return member != FALSE;
}

} // namespace Tazu
