#pragma once

#include <string>

namespace TazuTest
{
/** Makes this process's private home (a fresh folder below the temporary folder) and
    points HOME, the XDG folders and the temporary folder at it; on Windows the known
    folders too. Returns its path. One source per system. */
std::string makeSandboxHome();

/** Sets (or, with nullptr, removes) an environment variable of this process. */
void setEnvironment (const char* name, const char* value);
} // namespace TazuTest
