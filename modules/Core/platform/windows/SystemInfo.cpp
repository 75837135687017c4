/*
 * Tells the Windows version, the machine type and the time since boot. The first two are asked
 * from the system at each call, unless a test has installed a provider that answers in their
 * place; a lock guards that provider.
 */
#include "SystemInfo.h"

#include "WindowsText.h"

#include <mutex>

namespace Tazu::SystemInfo
{
namespace
{
    std::mutex providerLock;
    std::function<KernelInfo()> provider;

    using GetVersion = LONG (WINAPI*) (OSVERSIONINFOW*);
    using IsWow64Process2Function = BOOL (WINAPI*) (HANDLE, USHORT*, USHORT*);

    juce::String windowsVersion()
    {
        // RtlGetVersion reports the real version, whatever the program's manifest says.
        static const auto getVersion = windows::lookUp<GetVersion> (L"ntdll.dll", "RtlGetVersion");
        OSVERSIONINFOW info {};
        info.dwOSVersionInfoSize = sizeof (info);
        // A status other than 0 is a failure; callers then get a version that still has three
        // numbers.
        if (getVersion == nullptr || getVersion (&info) != 0)
            return "0.0.0";
        return juce::String ((int) info.dwMajorVersion) + "." + juce::String ((int) info.dwMinorVersion) + "."
               + juce::String ((int) info.dwBuildNumber);
    }

    juce::String nativeMachine()
    {
        // Asked first because it names the machine of the host even when this process runs under
        // emulation. The older call below decides when the function is missing, fails or names
        // another machine.
        const auto isWow64Process2 = windows::lookUp<IsWow64Process2Function> (L"kernel32.dll", "IsWow64Process2");
        USHORT processMachine = 0, machine = 0;
        if (isWow64Process2 != nullptr && isWow64Process2 (GetCurrentProcess(), &processMachine, &machine))
        {
            if (machine == 0xAA64)
                return "aarch64";
            if (machine == 0x8664)
                return "x86_64";
            if (machine == 0x014C)
                return "i686";
        }
        SYSTEM_INFO system {};
        GetNativeSystemInfo (&system);
        switch (system.wProcessorArchitecture)
        {
            case PROCESSOR_ARCHITECTURE_ARM64:
                return "aarch64";
            case PROCESSOR_ARCHITECTURE_AMD64:
                return "x86_64";
            case PROCESSOR_ARCHITECTURE_INTEL:
                return "i686";
            default:
                return {};
        }
    }
} // namespace

KernelInfo kernel()
{
    {
        std::lock_guard<std::mutex> guard (providerLock);
        // The provider runs with the lock held, so it must not call kernel() or
        // setKernelInfoForTesting() itself: the mutex is not recursive.
        if (provider)
            return provider();
    }
    return { windowsVersion(), nativeMachine() };
}

void setKernelInfoForTesting (std::function<KernelInfo()> replacement)
{
    std::lock_guard<std::mutex> guard (providerLock);
    // An empty function brings the real values back.
    provider = std::move (replacement);
}

juce::uint64 millisecondsSinceBoot()
{
    return (juce::uint64) GetTickCount64();
}
} // namespace Tazu::SystemInfo
