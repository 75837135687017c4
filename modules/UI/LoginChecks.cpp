#include "LoginChecks.h"

namespace Tazu::LoginChecks
{

bool isValidEmail (const std::string& s)
{
    // Every byte must be matched by "." or a literal, so no line break may occur. The
    // earliest "@" after the first byte leaves the most room for ".+?\..{2,}" behind
    // it: a dot with at least one byte before it (after the "@") and two after it.
    const auto n = s.size();
    size_t at = std::string::npos;

    for (size_t i = 0; i < n; ++i)
    {
        const char c = s[i];
        if (c == '\n' || c == '\r')
            return false;
        if (c == '@' && i >= 1 && at == std::string::npos)
            at = i;
    }

    if (at == std::string::npos || n < 3)
        return false;

    for (size_t d = at + 2; d + 2 < n; ++d)
        if (s[d] == '.')
            return true;

    return false;
}

bool isValidEmail (const juce::String& text)
{
    return isValidEmail (text.toStdString());
}

bool isValidPassword (const juce::String& text)
{
    return text.length() >= 8;
}

} // namespace Tazu::LoginChecks
