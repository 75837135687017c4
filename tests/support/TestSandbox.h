#pragma once

#include <string>

namespace TazuTest
{
/** Makes this process's private home (a fresh folder below the temporary folder) and
    points HOME, the XDG folders and the temporary folder at it; on Windows the known
    folders too. Returns its path. One source per system. */
std::string makeSandboxHome();

/** Empties what the program keeps in a registry hive where the hives are the system's
    (Windows: the sandbox's own current user's hive; of the machine's, the plug-in folder
    value). Linux's hives are files of the sandbox, which the tests remove themselves
    (Registry::hiveFile). */
void clearSandboxRegistry (bool machineHive);

/** Sets (or, with nullptr, removes) an environment variable of this process. */
void setEnvironment (const char* name, const char* value);
} // namespace TazuTest
