#pragma once

#include <cstdint>
#include <string>

namespace TazuService
{

/** A PNG picture (logos, avatars, screenshots): a diagonal gradient of one colour with a
    lighter disc, deterministic for the colour and size. */
std::string makePng (uint32_t rgb, int width, int height);

/** An SVG word mark: the text in 0xe0e0e8 (the colour the application recolours). */
std::string makeWordmarkSvg (const std::string& text);

} // namespace TazuService
