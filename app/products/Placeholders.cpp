/*
 * Turns names with a leading $key$ into paths and refuses listed names that would leave their
 * placeholder's folder. resolveListedPath checks a name piece by piece and, on refusal, logs the
 * reason and gives an empty file. ResolvedListedPaths stores its results for many names; while a
 * Scope is alive, resolveListedPath on that thread asks the store first. replacePlaceholders is
 * plain text substitution without those checks.
 */
#include "Placeholders.h"

#include "ProductLog.h"

#include <OwnFiles.h>

juce::String replacePlaceholders (const PlaceholderMap& placeholders, const juce::String& path)
{
    if (! path.containsChar ('$'))
        return path;

    auto result = path;
    // Keys are replaced one after another in map order, so a value that itself contains a later
    // key is expanded too.
    for (const auto& [key, value] : placeholders)
        result = result.replace (key, value);

    // A $ still in front, as after an unknown key, makes the result empty; one further in is kept.
    if (result.startsWithChar ('$'))
        return {};
    return result;
}

bool isReservedPlaceholderKey (const juce::String& lowerCaseKey)
{
    static const juce::StringArray reserved { "tmp", "app", "nks_system" };
    return reserved.contains (lowerCaseKey);
}

bool isInstallerPath (const juce::String& name)
{
    return name.startsWith ("$tmp$") && name.endsWithIgnoreCase (".exe");
}

namespace
{
// An empty component is refused, so a doubled slash as in a//b fails.
bool isPlainComponent (const juce::String& component)
{
    if (component.isEmpty() || component == "." || component == "..")
        return false;
    for (auto p = component.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

thread_local const ResolvedListedPaths* currentListedPaths = nullptr;

juce::File refuse (const juce::String& name, const char* reason)
{
    juce::String shown;
    // Control characters are shown as hex, a line feed as \x0a, so a name cannot break the log
    // line.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        shown << (*p < 0x20 ? juce::String ("\\x") + juce::String::toHexString ((int) *p).paddedLeft ('0', 2)
                            : juce::String::charToString (*p));
    productlog::write ("Refusing listed path \"" + shown + "\": " + reason, productlog::error);
    return {};
}
} // namespace

juce::File resolveListedPath (const PlaceholderMap& placeholders, const juce::String& name)
{
    // A stored refusal counts as known too: it returns the empty file without a second log line.
    if (currentListedPaths != nullptr)
        if (const auto* known = currentListedPaths->find (placeholders, name))
            return *known;

    if (! name.startsWithChar ('$'))
        return refuse (name, "no placeholder");

    // Searching from index 1 skips the opening $: $app$/a/b.wav gives close 4, placeholder $app$
    // and components a and b.wav.
    const auto close = name.indexOfChar (1, '$');
    if (close < 0)
        return refuse (name, "no placeholder");

    const auto placeholder = name.substring (0, close + 1);
    const auto found = placeholders.find (placeholder);
    if (found == placeholders.end() || ! juce::File::isAbsolutePath (found->second))
        return refuse (name, "unknown placeholder");

    const auto rest = name.substring (close + 1);
    if (! rest.startsWithChar ('/'))
        return refuse (name, "not a relative path");

    juce::StringArray components;
    components.addTokens (rest.substring (1), "/", {});
    if (components.size() > 0 && components[components.size() - 1].isEmpty())
        components.remove (components.size() - 1); // a trailing "/" names a folder

    if (components.isEmpty())
        return refuse (name, "names the placeholder's folder itself");

    const juce::File folder (found->second);
    auto path = folder.getFullPathName();
    for (const auto& component : components)
    {
        if (! isPlainComponent (component))
            return refuse (name, "not a plain relative path");
        path = juce::File::addTrailingSeparator (path) + component; // no "~" or ".." parsing
    }

    // The folder's path is normalised and every component is plain: the path needs no parsing.
    const auto result = juce::File::createFileWithoutCheckingPath (path);

    if (! Tazu::OwnFiles::isInside (result, folder))
        return refuse (name, "outside its folder");
    if (Tazu::OwnFiles::touches (result))
        return refuse (name, "the application's own files");
    return result;
}

//==============================================================================
void ResolvedListedPaths::resolve (const PlaceholderMap& placeholders, const std::vector<juce::String>& names)
{
    clear(); // a current scope of this object must not answer while it is resolved again
    std::unordered_map<juce::String, juce::File> resolved;
    resolved.reserve (names.size());
    {
        const Tazu::OwnFiles::Batch batch;
        for (const auto& name : names)
            if (resolved.count (name) == 0)
                resolved.emplace (name, resolveListedPath (placeholders, name));
    }
    files = std::move (resolved);
    // Only the map's address is kept: the map must stay alive while in use here, and after a
    // change to its values resolve has to run again.
    map = &placeholders;
}

void ResolvedListedPaths::clear()
{
    map = nullptr;
    files.clear();
}

// Null means not resolved for this map; a pointer to an empty file means refused. The pointer goes
// stale at the next resolve or clear.
const juce::File* ResolvedListedPaths::find (const PlaceholderMap& placeholders, const juce::String& name) const
{
    if (map != &placeholders)
        return nullptr;
    const auto found = files.find (name);
    return found != files.end() ? &found->second : nullptr;
}

// Scopes nest by restoring previous, so they must end in reverse order on the thread that made
// them, and paths must outlive the scope.
ResolvedListedPaths::Scope::Scope (const ResolvedListedPaths& paths) : previous (currentListedPaths)
{
    currentListedPaths = &paths;
}

ResolvedListedPaths::Scope::~Scope()
{
    currentListedPaths = previous;
}
