#pragma once

#include <Logging.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace CoreTest
{
using Tazu::Logging;

/** A fresh log for each test, in a temporary folder of its own. */
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override { Logging::deleteInstance(); }
    void TearDown() override
    {
        Logging::setDisplayDescriber (nullptr);
        Logging::deleteInstance();
    }

    static Logging& log() { return *Logging::getInstance(); }

    /** Creates files one after another so their creation times differ. */
    static void createInOrder (const juce::Array<juce::File>& files)
    {
        for (auto& f : files)
        {
            f.getParentDirectory().createDirectory();
            ASSERT_TRUE (f.replaceWithText ("old " + f.getFileName()));
            std::this_thread::sleep_for (std::chrono::milliseconds (15));
        }
    }

    TazuTest::TempFolder temp;
};
} // namespace CoreTest
