/*
 * Starts the log with this component at construction and stops it at destruction.
 */
#include "StartupContent.h"

#include "AppLog.h"

StartupContent::StartupContent (Tazu::JsonFile& settings)
{
    juce::ignoreUnused (settings);
    AppLog::start (*this);
    setSize (1113, 600);
}

StartupContent::~StartupContent()
{
    AppLog::stop();
}
