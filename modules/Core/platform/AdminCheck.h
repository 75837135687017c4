#pragma once

namespace Tazu
{

/** True when the process runs with administrator rights (on Linux: effective user root). */
bool isProcessAdministrator();

} // namespace Tazu
