#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>
#include <vector>

/** Placeholder ("$tmp$", "$app$", "$" + lower-case family key + "$") -> full folder path. */
using PlaceholderMap = std::unordered_map<juce::String, juce::String>;

/** Expands every placeholder of a path (case-sensitive, in the map's order). A path without
    "$" comes back unchanged; a result that still begins with "$" gives an empty text.
    For trusted paths only; names from outside go through resolveListedPath. Any thread,
    with a map that does not change meanwhile. */
juce::String replacePlaceholders (const PlaceholderMap& placeholders, const juce::String& path);

/** True for a lower-case family key that names one of the system's own placeholders
    ("tmp", "app", "nks_system"): such a family would take over that placeholder. */
bool isReservedPlaceholderKey (const juce::String& lowerCaseKey);

/** A listed name that starts with "$tmp$" (case-sensitive) and ends with ".exe" (any case). */
bool isInstallerPath (const juce::String& name);

/** The one way a name from outside (file lists, automatic downloads, delete and rename
    lists, stored paths) becomes a file: it must start with a placeholder of the map whose
    folder is an absolute path, followed by "/" and a relative path of plain "/"-separated
    components (no "..", no "\", no ":", no control characters), and the result must lie
    strictly inside that folder, and it must not touch the application data folder
    (Tazu::OwnFiles). Anything else gives an empty juce::File and a log line.
    Any thread, with a map that does not change meanwhile. */
juce::File resolveListedPath (const PlaceholderMap& placeholders, const juce::String& name);

/** The names of one file list resolved once by resolveListedPath. While a Scope of it
    lives on a thread, resolveListedPath on that thread answers the names it holds, for
    the same map, from what was resolved then (refusals are logged once, when resolved).
    A download walks its list several times within moments (stale temporaries, checks,
    transfers): it resolves the list when it gets it and again after every round of
    transfers, never across one. Local to one thread. */
class ResolvedListedPaths
{
public:
    /** Resolves every name afresh (what was held before is dropped first). */
    void resolve (const PlaceholderMap& placeholders, const std::vector<juce::String>& names);
    void clear();

    /** The file for a name resolved with this map, or nullptr when it holds no answer. */
    const juce::File* find (const PlaceholderMap& placeholders, const juce::String& name) const;

    class Scope
    {
    public:
        explicit Scope (const ResolvedListedPaths& paths);
        ~Scope();

    private:
        const ResolvedListedPaths* previous;
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

private:
    const PlaceholderMap* map = nullptr;
    std::unordered_map<juce::String, juce::File> files;
};
