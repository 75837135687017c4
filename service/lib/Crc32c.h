#pragma once

#include <cstddef>
#include <cstdint>

namespace TazuService
{

/** CRC-32C (Castagnoli, reflected polynomial 0x82F63B78), as the client checks it.
    Uses the SSE 4.2 instruction when the processor has it. Any thread. */
uint32_t crc32c (const void* data, size_t size, uint32_t previous = 0);

} // namespace TazuService
