// Test entry point: every process gets a private HOME (and XDG folders) before JUCE
// starts, and a message manager on the main thread for the tests to pump.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestSandbox.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    const auto home = TazuTest::makeSandboxHome();

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (std::getenv ("TAZU_TEST_KEEP_HOME") == nullptr)
        juce::File (juce::String::fromUTF8 (home.c_str())).deleteRecursively();
    return result;
}
