/*
 * Finds the system's and the program's own folders. Lookups go to the shell, to an environment
 * variable or to the temporary path call, and the more specific folders are built on the general
 * ones: a family folder lies in the maker's folder, which lies in the common documents. The
 * sandbox root is the one piece of shared state. It is read anew on each lookup, so a path handed
 * out earlier does not move when the sandbox is set later.
 */
#include "KnownFolders.h"

#include "WindowsText.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <mutex>

namespace Tazu
{

namespace
{
    // Guards sandbox, since one thread may set it while another is looking up a folder.
    std::mutex sandboxLock;
    juce::File sandbox;

    // Returns a copy, so the lock is not held while callers build paths from it.
    juce::File sandboxRoot()
    {
        std::lock_guard<std::mutex> guard (sandboxLock);
        return sandbox;
    }

    /** The shell's known folder, or below the test sandbox when one is set. */
    juce::File knownFolder (REFKNOWNFOLDERID id, const char* sandboxPath)
    {
        // An empty sandboxPath means the sandbox root itself.
        if (const auto root = sandboxRoot(); root != juce::File())
            return *sandboxPath == 0 ? root : root.getChildFile (sandboxPath);

        PWSTR path = nullptr;
        juce::File result;
        if (SUCCEEDED (SHGetKnownFolderPath (id, KF_FLAG_DEFAULT, nullptr, &path)) && path != nullptr)
            result = juce::File (windows::fromWide (path));
        // The shell allocates the path and the caller must free it, also when the call failed;
        // freeing null does nothing.
        CoTaskMemFree (path);
        return result;
    }

    // The variable is used only if it holds an absolute path; when it is unset or relative, the
    // shell's folder is asked for instead.
    juce::File fromEnvironment (const char* name, REFKNOWNFOLDERID id, const char* sandboxPath)
    {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
        return knownFolder (id, sandboxPath);
    }
} // namespace

void KnownFolders::setSandboxForTesting (const juce::File& root)
{
    std::lock_guard<std::mutex> guard (sandboxLock);
    sandbox = root;
}

juce::File KnownFolders::home()
{
    return knownFolder (FOLDERID_Profile, "");
}

juce::File KnownFolders::commonApplicationData()
{
    return knownFolder (FOLDERID_ProgramData, "ProgramData");
}

juce::File KnownFolders::userApplicationData()
{
    return knownFolder (FOLDERID_RoamingAppData, "AppData/Roaming");
}

juce::File KnownFolders::applicationDataFolder()
{
    return userApplicationData().getChildFile ("Tazu").getChildFile ("dorvo");
}

juce::File KnownFolders::legacyApplicationDataFolder()
{
    return commonApplicationData().getChildFile ("Tazu").getChildFile ("dorvo");
}

juce::File KnownFolders::makerAppDataFolder()
{
    return commonApplicationData().getChildFile ("Tazu");
}

juce::File KnownFolders::commonDocuments()
{
    return knownFolder (FOLDERID_PublicDocuments, "Documents");
}

juce::File KnownFolders::makerDocumentsFolder()
{
    return commonDocuments().getChildFile ("Tazu");
}

// The key is put in lower case, so keys differing only in case share one folder.
juce::File KnownFolders::familyFolder (const juce::String& familyKey)
{
    return makerDocumentsFolder().getChildFile (familyKey.toLowerCase());
}

juce::File KnownFolders::programFiles()
{
    return fromEnvironment ("ProgramFiles", FOLDERID_ProgramFiles, "Program Files");
}

juce::File KnownFolders::commonProgramFiles()
{
    return fromEnvironment ("CommonProgramFiles", FOLDERID_ProgramFilesCommon, "Program Files/Common Files");
}

juce::File KnownFolders::commonProgramFilesX86()
{
    return fromEnvironment ("CommonProgramFiles(x86)", FOLDERID_ProgramFilesCommonX86, "Program Files (x86)/Common Files");
}

// Creates the folder if needed, unlike the getters that only build a path.
juce::File KnownFolders::temporaryFolder()
{
    // The user's own temporary folder, which the system already keeps from other users.
    if (const auto root = sandboxRoot(); root != juce::File())
    {
        const auto folder = root.getChildFile ("tmp");
        folder.createDirectory();
        return folder;
    }

    wchar_t buffer[MAX_PATH + 2] {};
    const auto length = GetTempPathW ((DWORD) std::size (buffer), buffer);
    // The buffer has MAX_PATH + 2 characters, so a path that fits is at most MAX_PATH + 1 long
    // without its null. A larger value is the size required, and the buffer then holds no usable
    // path.
    if (length == 0 || length > MAX_PATH + 1)
        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The system returns the path with a trailing backslash, which is cut off here.
    const juce::File folder (windows::fromWide (buffer, (int) length).trimCharactersAtEnd ("\\"));
    folder.createDirectory();
    return folder;
}

juce::File KnownFolders::desktop()
{
    return knownFolder (FOLDERID_Desktop, "Desktop");
}

juce::File KnownFolders::userConfigFolder()
{
    return userApplicationData().getChildFile ("Tazu");
}

juce::File KnownFolders::runtimeFolder()
{
    return temporaryFolder();
}

} // namespace Tazu
