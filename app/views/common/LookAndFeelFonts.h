#pragma once

#include <LookAndFeel.h>

/** The font of a weight and height from the component's look and feel when it is the
    toolkit's (the application's scales it), else JUCE's font of that height. */
inline juce::Font fontFor (juce::Component& component, int weight, float height)
{
    if (auto* lookAndFeel = dynamic_cast<Tazu::LookAndFeel*> (&component.getLookAndFeel()))
        return lookAndFeel->getFont (weight, height);
    return juce::Font (height);
}
