#pragma once

#include <juce_core/juce_core.h>

namespace ViewsTest
{

/** Points DISPLAY at a private X server (Xvfb, 1920 x 1080 x 24) for this test process,
    started on the first call and ended with the process, so tests neither depend on the
    caller's screen nor see other tests' windows. False when none could be started. */
bool usePrivateDisplay();

/** The display of usePrivateDisplay, such as ":12"; empty before. */
juce::String privateDisplayName();

/** Lets X errors of a server without window manager pass, as the application does. */
void ignoreXErrors();

} // namespace ViewsTest
