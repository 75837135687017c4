#pragma once

// What the download and verification benchmarks share: a private sandbox for HOME and
// the XDG folders, a message loop to pump, timing of shell commands and peak memory.

#include "../BenchHost.h"

#include <ContentDrives.h>
#include <JsonFile.h>
#include <ProductManager.h>
#include <ServerLogin.h>
#include <platform/KnownFolders.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace bench
{
inline std::string makeSandbox()
{
    const char* base = std::getenv ("TAZU_BENCH_DIR");
    std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/tazu-bench-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    for (auto [name, sub] : { std::pair { "HOME", "" }, { "XDG_DATA_HOME", "/data" }, { "XDG_CONFIG_HOME", "/config" }, { "XDG_DOCUMENTS_DIR", "/Documents" }, { "XDG_RUNTIME_DIR", "/run" }, { "TMPDIR", "/tmp" } })
    {
        const auto path = pattern + sub;
        juce::File (path).createDirectory();
        setenv (name, path.c_str(), 1);
    }
    return pattern;
}

inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

inline double seconds (std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - since).count();
}

/** Wall time of a shell command in seconds; negative when it failed. */
inline double timeCommand (const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    const auto rc = std::system (command.c_str());
    const auto s = seconds (start);
    return rc == 0 ? s : -s;
}

/** Peak resident set of this process (VmHWM) in MiB. */
inline double peakMiB()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::atof (line.c_str() + 6) / 1024.0;
    return 0;
}

/** Starts a new peak measurement from the current resident set. */
inline void resetPeak()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}

/** A product manager in the sandbox whose only content drive is the sandbox. */
struct Manager
{
    explicit Manager (const juce::String& serviceUrl)
    {
        Tazu::KnownFolders::home().getChildFile ("Drive").createDirectory();
        Tazu::KnownFolders::applicationDataFolder().createDirectory();
        settings = std::make_unique<Tazu::JsonFile> (Tazu::KnownFolders::applicationDataFolder().getChildFile ("settings.json"));
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", serviceUrl);
        manager = std::make_unique<ProductManager> (*login, *settings, host);
        manager->setUserFolderRoot (Tazu::KnownFolders::home().getChildFile ("User").getFullPathName());
    }

    ~Manager()
    {
        manager.reset();
        login.reset();
        settings.reset();
    }

    BenchHost host { { { Tazu::KnownFolders::home().getChildFile ("Drive"), (juce::int64) 1 << 42 } } };
    std::unique_ptr<Tazu::JsonFile> settings;
    std::unique_ptr<Tazu::ServerLogin> login;
    std::unique_ptr<ProductManager> manager;
};
} // namespace bench
