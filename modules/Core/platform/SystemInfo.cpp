/*
 * Reads kernel facts from uname and uptime from clock_gettime, unless a provider has been set,
 * which then answers kernel() in uname's place.
 */
#include "SystemInfo.h"

#include "../Utf8Text.h"

#include <mutex>
#include <sys/utsname.h>
#include <time.h>

namespace Tazu::SystemInfo
{
namespace
{
    std::mutex providerLock;
    std::function<KernelInfo()> provider;
} // namespace

KernelInfo kernel()
{
    {
        std::lock_guard<std::mutex> guard (providerLock);
        // The provider runs with the lock held, so it must not call kernel() or
        // setKernelInfoForTesting() itself.
        if (provider)
            return provider();
    }
    struct utsname names
    {
    };
    if (uname (&names) != 0)
        return {};
    return { Utf8Text::fromCString (names.release), Utf8Text::fromCString (names.machine) };
}

void setKernelInfoForTesting (std::function<KernelInfo()> replacement)
{
    std::lock_guard<std::mutex> guard (providerLock);
    provider = std::move (replacement);
}

juce::uint64 millisecondsSinceBoot()
{
    timespec now {};
    // The fallback clock does not count time spent asleep.
    if (clock_gettime (CLOCK_BOOTTIME, &now) != 0 && clock_gettime (CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return (juce::uint64) now.tv_sec * 1000u + (juce::uint64) now.tv_nsec / 1000000u;
}
} // namespace Tazu::SystemInfo
