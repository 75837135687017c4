#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Tazu::SystemInfo
{
/** What the kernel reports about itself (uname; on Windows RtlGetVersion's
    "major.minor.build" and the native machine from IsWow64Process2). */
struct KernelInfo
{
    juce::String release; // e.g. "6.1.0-18-amd64"
    juce::String machine; // e.g. "x86_64", "aarch64"
};

KernelInfo kernel();

/** Replaces what kernel() returns; an empty function restores the real one. Tests only. */
void setKernelInfoForTesting (std::function<KernelInfo()> provider);

/** Milliseconds since the system started, sleep included (GetTickCount64). */
juce::uint64 millisecondsSinceBoot();
} // namespace Tazu::SystemInfo
