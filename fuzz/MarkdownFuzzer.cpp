// Markdown from outside (the version history): parsed and laid out at two widths.

#include "FuzzInput.h"

#include <MarkdownViewer.h>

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
    Tazu::MarkdownViewerComponent viewer (TazuFuzz::textOf (data, size));
    viewer.setSize (400, 300);
    viewer.setSize (120, 300);
    return 0;
}
