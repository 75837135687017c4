#pragma once

#include <cstdint>
#include <string>

namespace TazuService
{

/** A small PNG picture (logos, avatars): a diagonal gradient of one colour with a
    lighter disc, deterministic for the colour and size. */
std::string makePng (uint32_t rgb, int size);

} // namespace TazuService
