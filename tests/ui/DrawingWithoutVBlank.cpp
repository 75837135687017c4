// Windows of the test programs keep drawing as the program's do: where the system reports
// no vertical blank (Windows under Wine), the fallback the application starts sends their
// repaints. Where blanks arrive it only looks once a second.

#include "VBlankFallback.h"

#include <gtest/gtest.h>

namespace
{
struct DrawingWithoutVBlank : ::testing::Environment
{
    void SetUp() override { fallback = std::make_unique<Tazu::VBlankFallback>(); }
    void TearDown() override { fallback.reset(); }

    std::unique_ptr<Tazu::VBlankFallback> fallback;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment (new DrawingWithoutVBlank());
} // namespace
