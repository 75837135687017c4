/*
 * Names the running program by the link the kernel keeps.
 */
#include "installer/SelfPath.h"

namespace TazuService
{
std::string ownProgramPath() { return "/proc/self/exe"; }
} // namespace TazuService
