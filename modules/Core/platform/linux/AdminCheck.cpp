/*
 * Judges administrator rights by whether the effective user is root.
 */
#include "AdminCheck.h"

#include <unistd.h>

namespace Tazu
{

bool isProcessAdministrator()
{
    return geteuid() == 0;
}

} // namespace Tazu
