/*
 * Both functions answer false on Linux and leave the window untouched.
 */
#include "WindowCorners.h"

namespace Tazu
{

bool WindowCorners::isAvailable()
{
    return false;
}

bool WindowCorners::apply (void*, Preference)
{
    return false;
}

} // namespace Tazu
