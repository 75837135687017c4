#pragma once

#include <AppIdentity.h>
#include <juce_core/juce_core.h>

/** What the application is, fixed for the whole run (the constants are the core layer's
    Tazu::AppIdentity). Any thread. */
struct AppInfo
{
    static constexpr const char* name = Tazu::AppIdentity::name;
    static constexpr const char* version = Tazu::AppIdentity::version;

    /** The platform key of the content service's request paths. */
    static constexpr const char* platformKey = Tazu::AppIdentity::platformKey;

    /** The product key of the account service. */
    static constexpr const char* productKey = Tazu::AppIdentity::productKey;

    /** "Tazu Dorvo 3.1.8". */
    static juce::String nameAndVersion();

    /** The user's application data folder + "Tazu/dorvo": settings, state, caches, log. */
    static juce::File applicationDataFolder();

    /** The content service's base address (a build setting). */
    static juce::String serviceBaseUrl();
};
