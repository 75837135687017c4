// JSON text (replies, settings files): the parser, and the writer on what it read.

#include "FuzzInput.h"

#include <JsonComments.h>
#include <JsonText.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = TazuFuzz::textOf (data, size);
    juce::var parsed;
    juce::String error;
    if (Tazu::parseJson (text, parsed, &error))
    {
        // What was read is written and read back unchanged.
        const auto written = Tazu::toJsonText (parsed, true);
        juce::var again;
        if (! Tazu::parseJson (written, again) || Tazu::toJsonText (again, true) != written)
            __builtin_trap();
    }
    Tazu::parseJson (Tazu::stripJsonComments (text), parsed);
    return 0;
}
