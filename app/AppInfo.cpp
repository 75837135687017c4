/*
 * Joins the name and version constants with a space, and forwards the folder and address questions
 * to the core layer.
 */
#include "AppInfo.h"

#include <BuildSettings.h>
#include <platform/KnownFolders.h>

juce::String AppInfo::nameAndVersion()
{
    return juce::String (name) + " " + version;
}

juce::File AppInfo::applicationDataFolder()
{
    return Tazu::KnownFolders::applicationDataFolder();
}

juce::String AppInfo::serviceBaseUrl()
{
    return Tazu::BuildSettings::serviceBaseUrl();
}
