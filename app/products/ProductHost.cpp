/*
 * Supplies the plain host: one shared object whose overrides forward to protected static
 * functions, which a subclass can call as well.
 */
#include "ProductHost.h"

#include <platform/Drives.h>

#include <juce_events/juce_events.h>

namespace
{
class SystemHost final : public ProductHost
{
public:
    std::vector<ContentDrives::Drive> contentDrives() override { return systemContentDrives(); }
    juce::int64 freeBytes (const juce::File& folder) override { return systemFreeBytes (folder); }
    void quit (int returnValue) override { systemQuit (returnValue); }
};
} // namespace

ProductHost& ProductHost::system()
{
    static SystemHost host;
    return host;
}

std::vector<ContentDrives::Drive> ProductHost::systemContentDrives()
{
    return ContentDrives::list();
}

juce::int64 ProductHost::systemFreeBytes (const juce::File& folder)
{
    // An empty File is answered here with 0, the same answer as for space that cannot be told.
    return folder == juce::File() ? 0 : Tazu::Drives::freeBytes (folder).value_or (0);
}

void ProductHost::systemQuit (int returnValue)
{
    // The return value is set before quit is asked for; without an application object there is
    // nowhere to keep it.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->setApplicationReturnValue (returnValue);
    juce::JUCEApplicationBase::quit();
}
