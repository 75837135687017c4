/*
 * Maps numeric product states and job actions to their label, action text, colours and permitted
 * operations. Two constant tables hold the rows, and the lookup functions return references into
 * them, which stay valid until the program's static objects are destroyed. The tables are built
 * during static initialisation, so other files' static initialisers must not rely on them.
 */
#include "StateStyle.h"

namespace
{
// The three permissions default to false, so a row that omits them allows nothing.
StateStyle style (const char* label, juce::uint32 labelColour, const char* action, juce::uint32 actionColour, juce::uint32 actionTextColour, bool canDownload = false, bool canUninstall = false, bool canVerify = false)
{
    return { label, juce::Colour (labelColour), action, juce::Colour (actionColour), juce::Colour (actionTextColour), canDownload, canUninstall, canVerify };
}
} // namespace

// clang-format off
const std::unordered_map<int, StateStyle> productStateStyles {
    { 0, style ("",             0xff000000, "unknown",       0xff666666, 0xff222222) },
    { 1, style ("",             0xff000000, "not available", 0xff666666, 0xff222222) },
    { 2, style ("",             0xff000000, "download",      0xff01e789, 0xffffffff, true,  false, false) },
    { 3, style ("",             0xff00ff00, "installed",     0xff666666, 0xff222222, false, true,  true) },
    { 4, style ("outdated",     0xffff0000, "update",        0xff01e789, 0xffffffff, true,  true,  true) },
    { 5, style ("incompatible", 0xffff0000, "not available", 0xff666666, 0xffffffff, false, true,  true) },
};

const std::unordered_map<int, StateStyle> jobStateStyles {
    { 0, style ("",            0xff000000, "",        0xff666666, 0xff222222) },
    { 1, style ("queued",      0xffff00bb, "unqueue", 0xffff662a, 0xc0000000) },
    { 2, style ("downloading", 0xff01e789, "cancel",  0xffff662a, 0xc0000000) },
    { 3, style ("",            0xfffaa020, "",        0xfffaa020, 0xc0000000) },
    { 4, style ("",            0xffff662a, "",        0xffff662a, 0xc0000000) },
};
// clang-format on

const StateStyle& styleForStatus (int status)
{
    const auto found = productStateStyles.find (status);
    // An unlisted status such as 9 gets row 0, "unknown". That row must stay, because at() throws
    // without it.
    return found != productStateStyles.end() ? found->second : productStateStyles.at (0);
}

const StateStyle& styleForJob (int action)
{
    const auto found = jobStateStyles.find (action);
    // Row 0 is again the fallback, here with empty texts.
    return found != jobStateStyles.end() ? found->second : jobStateStyles.at (0);
}
