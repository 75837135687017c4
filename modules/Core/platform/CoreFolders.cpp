/*
 * Resolves per-user folders from the XDG environment variables, each with a fallback below the
 * home or temporary folder. Only the runtime path can create a folder; the other two just build
 * paths.
 */
#include "CoreFolders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Tazu::CoreFolders
{
namespace
{
juce::File fromEnvironment (const char* name, const juce::String& fallbackBelowHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
    // Relative or unset values are ignored, since juce::File needs an absolute path.
    if (value.startsWithChar ('/'))
        return juce::File (value);
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", "/")).getChildFile (fallbackBelowHome);
}

juce::File privateTemporaryFolder()
{
    const auto base = juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp");
    // The user id keeps users apart in a shared temporary folder: user 1000 gets tazu-dorvo-1000.
    const auto folder = juce::File (base.startsWithChar ('/') ? base : juce::String ("/tmp"))
                            .getChildFile ("tazu-dorvo-" + juce::String ((int) getuid()));
    mkdir (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}
} // namespace

juce::File runtimeFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    // Creating files in a folder takes both write and search permission, hence the two flags.
    if (runtime.startsWithChar ('/') && access (runtime.toRawUTF8(), W_OK | X_OK) == 0)
        return juce::File (runtime);
    return privateTemporaryFolder();
}

juce::File userConfigurationFolder()
{
    return fromEnvironment ("XDG_CONFIG_HOME", ".config").getChildFile ("Tazu");
}

juce::File commonDocumentsFolder()
{
    return fromEnvironment ("XDG_DOCUMENTS_DIR", "Documents");
}
} // namespace Tazu::CoreFolders
