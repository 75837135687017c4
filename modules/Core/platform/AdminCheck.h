#pragma once

namespace Tazu
{

/** True when the process runs with administrator rights (Windows: CheckTokenMembership
    with the Administrators group; Linux: effective user root). */
bool isProcessAdministrator();

} // namespace Tazu
