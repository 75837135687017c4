#pragma once

#include <string>

namespace TazuTest
{
/** Makes this process's private home (a fresh folder below the temporary folder) and
    points HOME, the XDG folders and the temporary folder at it; on Windows the known
    folders too. Returns its path. One source per system. */
std::string makeSandboxHome();
} // namespace TazuTest
