/*
 * Builds a fresh home folder and points the process's environment at it, so makeSandboxHome has to
 * run before any code that looks those folders up.
 */
#include "TestSandbox.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace TazuTest
{

std::string makeSandboxHome()
{
    const char* base = std::getenv ("TMPDIR");
    std::string home = std::string (base != nullptr ? base : "/tmp") + "/tazu-test-XXXXXX";
    // mkdtemp replaces the X's in place, so home holds the real name afterwards; without a private
    // folder the tests must not go on.
    if (mkdtemp (home.data()) == nullptr)
        std::abort();

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv ("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
    setenv ("TMPDIR", (home + "/tmp").c_str(), 1);
    // Parents come before children, since mkdir makes one level at a time: /.local before
    // /.local/share.
    for (auto* sub : { "/.config", "/.local", "/.local/share", "/.cache", "/run", "/Documents", "/Desktop", "/tmp" })
        mkdir ((home + sub).c_str(), 0700);
    return home;
}

void clearSandboxRegistry (bool) {}

void setEnvironment (const char* name, const char* value)
{
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
}

} // namespace TazuTest
