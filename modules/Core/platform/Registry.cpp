/*
 * Keeps registry-like string values in one JSON file per hive. The root object maps a whole key
 * path to an object, which maps value names to strings, with "@" for the unnamed value. Both
 * functions normalise the path and match names without regard to case. Writing loads the whole
 * hive, changes one value and writes everything back under a thread mutex and a file lock.
 */
#include "Registry.h"

#include "KnownFolders.h"

#include "../FileWrites.h"
#include "../JsonText.h"
#include "../Utf8Text.h"

#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace Tazu::Registry
{
namespace
{
    std::mutex processLock;

    // Holds an exclusive advisory lock on the hive's lock file while it lives.
    class HiveLock
    {
    public:
        explicit HiveLock (const juce::File& hive)
        {
            // The lock sits in a file beside the hive: "HKEY_CURRENT_USER.json" uses
            // "HKEY_CURRENT_USER.lock". O_NOFOLLOW makes the open fail on a symbolic link, and
            // isHeld() is then false.
            const auto path = hive.getSiblingFile (hive.getFileNameWithoutExtension() + ".lock").getFullPathName();
            fd = open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd >= 0)
                flock (fd, LOCK_EX);
        }

        ~HiveLock()
        {
            if (fd >= 0)
                close (fd); // releases the lock
        }

        bool isHeld() const { return fd >= 0; }

    private:
        int fd = -1;
    };

    // Returns the first property that matches, or a void value when there is none or the input is
    // not an object, so lookups can be chained. foundName changes only on a match, which lets
    // callers preset it with the name to create.
    juce::var findCaseless (const juce::var& object, const juce::String& name, juce::Identifier* foundName = nullptr)
    {
        if (auto* dynamic = object.getDynamicObject())
            for (const auto& property : dynamic->getProperties())
                if (property.name.toString().equalsIgnoreCase (name))
                {
                    if (foundName != nullptr)
                        *foundName = property.name;
                    return property.value;
                }
        return {};
    }

    juce::String normaliseKey (const juce::String& keyPath)
    {
        // "/Software/Tazu/" becomes "Software\Tazu". The path stays one flat property name; its
        // parts are not nested objects.
        return keyPath.replaceCharacter ('/', '\\').trimCharactersAtStart ("\\").trimCharactersAtEnd ("\\");
    }
} // namespace

juce::File hiveFile (Hive hive)
{
    return KnownFolders::userConfigFolder()
        .getChildFile ("registry")
        .getChildFile (hive == Hive::currentUser ? "HKEY_CURRENT_USER.json" : "HKEY_LOCAL_MACHINE.json");
}

std::optional<juce::String> readString (Hive hive, const juce::String& keyPath, const juce::String& valueName)
{
    const auto file = hiveFile (hive);
    if (! file.existsAsFile())
        return std::nullopt;

    const auto root = parseJson (Utf8Text::loadFile (file));
    const auto key = findCaseless (root, normaliseKey (keyPath));
    const auto value = findCaseless (key, valueName.isNotEmpty() ? valueName : juce::String ("@"));
    // A missing key, a missing value and a value that is not a string all end here.
    if (! value.isString())
        return std::nullopt;
    return value.toString();
}

bool writeString (Hive hive, const juce::String& keyPath, const juce::String& valueName, const juce::String& value)
{
    const auto file = hiveFile (hive);
    if (! file.getParentDirectory().createDirectory())
        return false;

    // The mutex orders threads and the lock file orders processes. Both are held from the read to
    // the write, because a change made in between would be lost when the whole file is written.
    std::lock_guard<std::mutex> guard (processLock);
    HiveLock lock (file);
    if (! lock.isHeld())
        return false;

    juce::var root;
    if (file.existsAsFile())
    {
        // A hive that cannot be parsed is left as it is instead of being replaced by one that
        // holds just the new value.
        if (! parseJson (file.loadFileAsString(), root) || root.getDynamicObject() == nullptr)
            return false;
    }
    else
    {
        root = new juce::DynamicObject();
    }

    const auto normalised = normaliseKey (keyPath);
    juce::Identifier keyName (normalised.isNotEmpty() ? normalised : juce::String ("\\"));
    // On a match keyName takes the stored spelling, so writing to "software\tazu" updates an
    // existing "Software\Tazu".
    auto key = findCaseless (root, normalised, &keyName);
    if (key.getDynamicObject() == nullptr)
    {
        key = new juce::DynamicObject();
        // key and root now share one object, so the value set on key below ends up in the text
        // made from root.
        root.getDynamicObject()->setProperty (keyName, key);
    }

    juce::Identifier name (valueName.isNotEmpty() ? valueName : juce::String ("@"));
    findCaseless (key, name.toString(), &name);
    key.getDynamicObject()->setProperty (name, value);

    return writeTextInPlace (file, toJsonText (root));
}
} // namespace Tazu::Registry
