/*
 * Works out folder paths from environment variables on each call: an absolute value wins,
 * otherwise a path below another folder, in the end the home folder, is used. Documents and
 * desktop also consult the user's user-dirs.dirs file before their default. The temporary folder
 * is the exception: it is created, checked for privacy and remembered per base folder under a
 * lock. The runtime folder falls back to it, so asking for that one may create a folder too.
 */
#include "KnownFolders.h"

#include "../Utf8Text.h"

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu
{

namespace
{
    juce::String environment (const char* name)
    {
        return juce::SystemStats::getEnvironmentVariable (name, {});
    }

    /** An absolute path from the environment, or the fallback. */
    juce::File absoluteFromEnvironment (const char* name, const juce::File& fallback)
    {
        // An unset variable reads as an empty string, which is not absolute, so unset and relative
        // values both take the fallback.
        const auto value = environment (name);
        if (juce::File::isAbsolutePath (value))
            return juce::File (value);
        return fallback;
    }

    /** A folder named in the user's "user-dirs.dirs" (XDG_DOCUMENTS_DIR="$HOME/Dokumente"),
    for when the variable is not in the environment; the fallback when it names none. */
    juce::File userDirectory (const char* name, const juce::File& fallback)
    {
        const auto config = absoluteFromEnvironment ("XDG_CONFIG_HOME", KnownFolders::home().getChildFile (".config"));
        for (auto line : juce::StringArray::fromLines (Utf8Text::loadFile (config.getChildFile ("user-dirs.dirs"))))
        {
            line = line.trim();
            // The "=" keeps a longer name with the same start from matching, and a line commented
            // out with "#" fails the test as well.
            if (! line.startsWith (juce::String (name) + "="))
                continue;

            // For "$HOME/Dokumente" the quotes go first, then substring (6) drops "$HOME/" and
            // leaves "Dokumente" below home. A value of neither accepted form is passed over, and
            // the search goes on with the next line.
            auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
            if (value.startsWith ("$HOME/"))
                return KnownFolders::home().getChildFile (value.substring (6));
            if (juce::File::isAbsolutePath (value) && value != "/")
                return juce::File (value);
        }
        return fallback;
    }

    // True when the path is a real folder of this user that group and others cannot enter; looser
    // permission bits are tightened on the way.
    bool isPrivateFolder (const juce::String& path)
    {
        struct stat st
        {
        };
        // lstat looks at the link itself, so a symbolic link fails the folder test below even when
        // it points to a folder of this user.
        if (::lstat (path.toRawUTF8(), &st) != 0)
            return false;
        if (! S_ISDIR (st.st_mode) || st.st_uid != ::geteuid())
            return false;
        // Mode 0755 leaves 0055 under this mask and is set to 0700; mode 0700 leaves 0 and needs
        // no change.
        if ((st.st_mode & 0077) != 0)
            return ::chmod (path.toRawUTF8(), 0700) == 0;
        return true;
    }

    juce::File makePrivateFolder (const juce::String& base, const juce::String& name)
    {
        const auto path = base + "/" + name;
        // An existing path is no error here: it passes the same check as a new one, which lets
        // later runs use the same folder again.
        if (::mkdir (path.toRawUTF8(), 0700) == 0 || errno == EEXIST)
            if (isPrivateFolder (path))
                return juce::File (path);

        // Taken by someone else (or not a folder): use a fresh private folder instead.
        auto pattern = (base + "/" + name + "-XXXXXX").toStdString();
        // mkdtemp writes the chosen name over the six X characters in the string's own buffer, so
        // pattern holds the real path afterwards.
        if (::mkdtemp (pattern.data()) != nullptr)
            return juce::File (juce::String::fromUTF8 (pattern.c_str()));
        return juce::File (path);
    }
} // namespace

juce::File KnownFolders::home()
{
    const auto value = environment ("HOME");
    if (juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File KnownFolders::commonApplicationData()
{
    return absoluteFromEnvironment ("XDG_DATA_HOME", home().getChildFile (".local/share"));
}

juce::File KnownFolders::userApplicationData()
{
    return absoluteFromEnvironment ("XDG_CONFIG_HOME", home().getChildFile (".config"));
}

juce::File KnownFolders::applicationDataFolder()
{
    return userApplicationData().getChildFile ("Tazu/dorvo");
}

juce::File KnownFolders::legacyApplicationDataFolder()
{
    return commonApplicationData().getChildFile ("Tazu/dorvo");
}

juce::File KnownFolders::makerAppDataFolder()
{
    return commonApplicationData().getChildFile ("Tazu");
}

juce::File KnownFolders::commonDocuments()
{
    // The inner call is an argument and so runs first: user-dirs.dirs is read even when the
    // variable then decides.
    return absoluteFromEnvironment ("XDG_DOCUMENTS_DIR", userDirectory ("XDG_DOCUMENTS_DIR", home().getChildFile ("Documents")));
}

juce::File KnownFolders::makerDocumentsFolder()
{
    return commonDocuments().getChildFile ("Tazu");
}

juce::File KnownFolders::familyFolder (const juce::String& familyKey)
{
    // Lower case gives one folder for each family however the key is spelled, which matters where
    // file names are case-sensitive.
    return makerDocumentsFolder().getChildFile (familyKey.toLowerCase());
}

juce::File KnownFolders::programFiles()
{
    return absoluteFromEnvironment ("ProgramFiles", commonApplicationData().getChildFile ("Program Files"));
}

juce::File KnownFolders::commonProgramFiles()
{
    return absoluteFromEnvironment ("CommonProgramFiles", commonApplicationData().getChildFile ("Common Files"));
}

juce::File KnownFolders::commonProgramFilesX86()
{
    return absoluteFromEnvironment ("CommonProgramFiles(x86)", commonApplicationData().getChildFile ("Common Files (x86)"));
}

juce::File KnownFolders::temporaryFolder()
{
    auto base = environment ("TMPDIR");
    if (! juce::File::isAbsolutePath (base))
        base = "/tmp";
    // Going through juce::File removes a trailing slash, so "/tmp/" and "/tmp" share one entry in
    // the map.
    base = juce::File (base).getFullPathName();
    // The user id keeps users of a shared /tmp apart: id 1000 gets "tazu-dorvo-1000".
    const auto name = "tazu-dorvo-" + juce::String ((int) ::geteuid());

    // One choice per base folder for the whole run, so "$tmp$" never moves.
    static juce::CriticalSection lock;
    static std::map<juce::String, juce::File> chosen;
    const juce::ScopedLock sl (lock);

    auto found = chosen.find (base);
    // The remembered folder is checked on each call; if it was deleted or is no longer private, a
    // new choice replaces it.
    if (found != chosen.end() && isPrivateFolder (found->second.getFullPathName()))
        return found->second;

    auto folder = makePrivateFolder (base, name);
    chosen[base] = folder;
    return folder;
}

juce::File KnownFolders::desktop()
{
    return absoluteFromEnvironment ("XDG_DESKTOP_DIR", userDirectory ("XDG_DESKTOP_DIR", home().getChildFile ("Desktop")));
}

juce::File KnownFolders::userConfigFolder()
{
    return absoluteFromEnvironment ("XDG_CONFIG_HOME", home().getChildFile (".config")).getChildFile ("Tazu");
}

juce::File KnownFolders::runtimeFolder()
{
    const auto value = environment ("XDG_RUNTIME_DIR");
    // Creating a file in a folder needs both write and search permission, hence the two access
    // bits.
    if (juce::File::isAbsolutePath (value) && juce::File (value).isDirectory()
        && ::access (value.toRawUTF8(), W_OK | X_OK) == 0)
        return juce::File (value);
    return temporaryFolder();
}

} // namespace Tazu
