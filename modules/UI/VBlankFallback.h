#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace Tazu
{

/** Keeps every window of the process drawing where the system reports no display refresh.
    JUCE hands a window's repaints to the system only on its peer's vertical blank; on
    Windows that comes from IDXGIOutput::WaitForVBlank, which fails under Wine (and for a
    monitor without a DXGI output), so a window draws once and then never again. A peer
    that saw no vertical blank for `missedTicksBeforeTakingOver` ticks of a 60 Hz timer has
    its pending repaints sent by the timer, until blanks arrive again; a peer with blanks
    (every peer on Linux) is left to them. Message thread only. */
class VBlankFallback : private juce::Timer
{
public:
    VBlankFallback();
    ~VBlankFallback() override;

    /** The windows whose repaints the timer sends at present. */
    int windowsWithoutVBlank() const;

    static constexpr int missedTicksBeforeTakingOver = 15;

private:
    struct Watch;

    void timerCallback() override;

    // By the peer's unique ID: a new peer may reuse a gone one's address.
    std::map<juce::uint32, std::unique_ptr<Watch>> watches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankFallback)
};

} // namespace Tazu
