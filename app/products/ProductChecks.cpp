#include "ProductChecks.h"

#include "ProductManager.h"

#include <SystemProbes.h>

#include <thread>

namespace
{
std::function<juce::String()>& versionProvider()
{
    static std::function<juce::String()> provider;
    return provider;
}

juce::CriticalSection& providerLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

juce::String windowsVersionText (juce::SystemStats::OperatingSystemType type)
{
    using OS = juce::SystemStats;
    switch (type)
    {
        case OS::Win2000:
            return "5.0";
        case OS::WinXP:
            return "5.1";
        case OS::WinVista:
            return "6";
        case OS::Windows7:
            return "7";
        case OS::Windows8_0:
            return "8.0";
        case OS::Windows8_1:
            return "8.1";
        case OS::Windows10:
            return "10";
        case OS::Windows11:
            return "11";
        default:
            return "12";
    }
}

juce::String currentWindowsVersionText()
{
    {
        // The provider runs with the lock held, so it cannot be replaced in mid-call; it must not
        // wait for a thread that needs this lock.
        const juce::ScopedLock sl (providerLock());
        if (auto& provider = versionProvider())
            return provider();
    }
    return windowsVersionText (juce::SystemStats::getOperatingSystemType());
}

void setWindowsVersionTextForTesting (std::function<juce::String()> provider)
{
    const juce::ScopedLock sl (providerLock());
    versionProvider() = std::move (provider);
}

bool isOSVersionSupported (const juce::String& minWin)
{
    return compareVersions (currentWindowsVersionText().toStdString(), minWin.toStdString()) <= 0;
}

void runFakeProgress (ProductManager& manager, const product::Instance& product, int durationMs, product::Instance::ProdAction action)
{
    const auto id = product.info.id;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto previous = product.action.load();
    auto& progress = manager.getProgress (id);

    manager.updateProduct (id, [action] (product::Instance& p)
                           { p.action = action; });
    // notifyProgress reports rises, so a 1.0 left by an earlier action would hold back even the
    // last step.
    progress.actionProgress = 0.0;

    double value = 0.0;
    while (value < 1.0)
    {
        value = juce::jmin (value + 0.05, 1.0);
        manager.notifyProgress (id, progress.actionProgress, value);

        // Waits are measured from the start, so a late step shortens the next one: with durationMs
        // 2000 and value 0.05 the target is 100 ms, and after 30 ms the thread sleeps 70. A
        // duration of zero or less runs without waiting.
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (durationMs > 0 && elapsed / durationMs < value)
            std::this_thread::sleep_for (std::chrono::milliseconds ((int) (value * durationMs - elapsed)));
    }

    manager.updateProduct (id, [previous] (product::Instance& p)
                           { p.action = previous; });
}
