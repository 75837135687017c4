#pragma once

#include <juce_core/juce_core.h>

/** What the application is, fixed for the whole run. Any thread. */
struct AppInfo
{
    static constexpr const char* name = "Tazu Dorvo";
    static constexpr const char* version = "3.1.8";

    /** The platform key of the content service's request paths. */
    static constexpr const char* platformKey = "windows";

    /** "Tazu Dorvo 3.1.8". */
    static juce::String nameAndVersion();

    /** The user's application data folder + "Tazu/dorvo": settings, state, caches, log. */
    static juce::File applicationDataFolder();

    /** The content service's base address (a build setting). */
    static juce::String serviceBaseUrl();
};
