#pragma once

#include <string>

namespace TazuService
{
/** The path of the running program's own file (UTF-8); one source per system. */
std::string ownProgramPath();
} // namespace TazuService
