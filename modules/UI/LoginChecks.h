#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace Tazu::LoginChecks
{

/** Whether the UTF-8 bytes match ".+?@.+?\..{2,}" as a whole (any byte but a line
    break counts as a character), decided by one linear scan. */
bool isValidEmail (const std::string& utf8);
bool isValidEmail (const juce::String& text);

/** At least eight characters (code points, not bytes). */
bool isValidPassword (const juce::String& text);

} // namespace Tazu::LoginChecks
