// Windows has no X server to start: the desktop of the process is used as it is.

#include "WindowTestSupport.h"

namespace TazuTest
{

bool usePrivateXServer()
{
    return true;
}

} // namespace TazuTest
