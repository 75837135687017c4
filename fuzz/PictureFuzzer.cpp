// Pictures from outside (logos, artwork, the avatar): every format loadImage reads.

#include "FuzzInput.h"

#include <effects/ImageLimits.h>
#include <effects/WebpImage.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto image = Tazu::loadImage (data, size);
    if (image.isValid() && ! Tazu::isAllowedImageSize (image.getWidth(), image.getHeight()))
        __builtin_trap();
    return 0;
}
