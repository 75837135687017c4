// SVG logos and artwork from outside: read, prepared and drawn, as the icon loader and
// the plug-in header do.

#include "FuzzInput.h"

#include <effects/SvgRasteriser.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never destroyed: at exit JUCE's own statics may already be gone.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TazuFuzz::keepLogSmall();
    const juce::MemoryBlock bytes (data, size);
    (void) Tazu::rasteriseSvg (bytes, 64, 64);
    (void) Tazu::parseSvg (bytes);
    return 0;
}
