#include "AppLog.h"

#include "AppInfo.h"

#include <Logging.h>
#include <LoggingWindow.h>

void AppLog::start()
{
    auto* log = Tazu::Logging::getInstance();
    log->creator = AppInfo::nameAndVersion();
    juce::Logger::setCurrentLogger (log); // the framework's own log lines join ours at INFO

    // The window costs a native window and a look and feel of its own: it is made when
    // first asked for (account menu, the sign-in form's support file), not at start.
    Tazu::setLogWindowName (windowName);

    log->setLogFolder (AppInfo::applicationDataFolder().getChildFile ("log"));
}

Tazu::LoggingWindow& AppLog::logWindow (juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return Tazu::getLogWindow (owner);
}

void AppLog::stop()
{
    Tazu::Logging::deleteInstance();
}

namespace
{
std::vector<Tazu::Logging::DisplayInfo> describeDisplays()
{
    std::vector<Tazu::Logging::DisplayInfo> result;
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto scale = display.scale;
        const auto area = display.totalArea.toDouble();
        const auto left = juce::roundToInt (area.getX() * scale), right = juce::roundToInt (area.getRight() * scale);
        const auto top = juce::roundToInt (area.getY() * scale), bottom = juce::roundToInt (area.getBottom() * scale);
        result.push_back ({ right - left, bottom - top, juce::roundToInt (scale * 100.0) });
    }
    return result;
}
} // namespace

void AppLog::installDisplayDescriber()
{
    // The displays may only be read on the message thread; other threads get the last list.
    auto cache = std::make_shared<std::vector<Tazu::Logging::DisplayInfo>> (describeDisplays());
    auto cacheLock = std::make_shared<juce::CriticalSection>();

    Tazu::Logging::setDisplayDescriber ([cache, cacheLock]
                                        {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
            && juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            auto fresh = describeDisplays();
            const juce::ScopedLock sl (*cacheLock);
            *cache = fresh;
            return fresh;
        }
        const juce::ScopedLock sl (*cacheLock);
        return *cache; });
}
