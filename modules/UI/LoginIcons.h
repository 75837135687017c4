#pragma once

#include <juce_core/juce_core.h>

namespace Tazu::LoginIcons
{

// Inline icon specs of the sign-in form ("inline:" + key + "/" + SVG markup).
const juce::String& solidUser();
const juce::String& solidLock();
const juce::String& solidEye();
const juce::String& solidEyeSlash();
const juce::String& loginKey();
const juce::String& loginSignUp();

} // namespace Tazu::LoginIcons
