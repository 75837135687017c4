// Test entry point: every process gets a private HOME (and XDG folders) before JUCE
// starts, and a message manager on the main thread for the tests to pump.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string makeSandbox()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr ? base : "/tmp") + "/tazu-test-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

void pointHomeAt (const std::string& home)
{
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv ("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
    setenv ("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    setenv ("XDG_DESKTOP_DIR", (home + "/Desktop").c_str(), 1);
    setenv ("TMPDIR", (home + "/tmp").c_str(), 1);
    for (auto* sub : { "/.config", "/.local", "/.local/share", "/.cache", "/run", "/Documents", "/Desktop", "/tmp" })
        mkdir ((home + sub).c_str(), 0700);
}
} // namespace

int main (int argc, char** argv)
{
    const auto home = makeSandbox();
    pointHomeAt (home);

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (std::getenv ("TAZU_TEST_KEEP_HOME") == nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
