#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TazuService
{

/** Deterministic file bodies: any byte range of a body can be made on its own, so
    large catalogues need no files on disk. Any thread. */
namespace Bodies
{
    /** Seed of one file's body: the same product, name and revision give the same bytes. */
    uint64_t seedFor (int productId, const std::string& name, int revision);

    /** Writes bytes [offset, offset + size) of the body with this seed. */
    void fill (uint64_t seed, uint64_t offset, uint8_t* out, size_t size);

    /** CRC-32C of the whole body of this seed and length. */
    uint32_t crc (uint64_t seed, uint64_t length);

    /** 64-bit FNV-1a, the hash the seeds and the generated catalogues use. */
    uint64_t hash (const std::string& text, uint64_t basis = 0xcbf29ce484222325ull);

    /** One step of SplitMix64. */
    uint64_t mix (uint64_t x);
} // namespace Bodies

} // namespace TazuService
