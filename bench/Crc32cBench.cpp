// CRC-32C over 1 GiB in memory, beside memcpy of the same buffer.
// Run: build/bench/tazu_bench_crc32c

#include "Crc32c.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// 1,073,741,824 bytes. The size has to stay a multiple of 8, because source() fills eight bytes at
// a time, and within 32 bits for the cast in crc32cFastest.
constexpr size_t bufferSize = size_t (1) << 30;

// The buffer is filled on the first call and then shared, so its cost falls outside the timed
// loops. The fixed seed gives the same bytes in each run.
const std::vector<juce::uint8>& source()
{
    static const std::vector<juce::uint8> data = []
    {
        std::vector<juce::uint8> bytes (bufferSize);
        std::mt19937_64 random (42);
        for (size_t i = 0; i < bytes.size(); i += 8)
        {
            const auto value = random();
            std::memcpy (bytes.data() + i, &value, 8);
        }
        return bytes;
    }();
    return data;
}

void report (benchmark::State& state)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bufferSize);
    // The library multiplies this by the iterations and divides by the time: 1.073741824 per pass
    // at 0.1 s gives about 10.7 GB/s.
    state.counters["GB"] = benchmark::Counter ((double) bufferSize / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}

void memoryCopy (benchmark::State& state)
{
    const auto& in = source();
    // Zeroing the vector touches its pages before timing starts.
    std::vector<juce::uint8> out (bufferSize);
    for (auto _ : state)
    {
        std::memcpy (out.data(), in.data(), bufferSize);
        // Makes the copied bytes count as read, so the compiler can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    report (state);
}

void crc32cFastest (benchmark::State& state)
{
    const auto& in = source();
    for (auto _ : state)
        benchmark::DoNotOptimize (crc32c (in.data(), (juce::uint32) bufferSize));
    report (state);
}

void crc32cTable (benchmark::State& state)
{
    const auto& in = source();
    for (auto _ : state)
        benchmark::DoNotOptimize (Tazu::Crc32c::table (in.data(), bufferSize));
    report (state);
}
} // namespace

BENCHMARK (memoryCopy)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (crc32cFastest)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (crc32cTable)->Unit (benchmark::kMillisecond)->MinTime (2.0);

BENCHMARK_MAIN();
