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
    (every peer on Linux) is left to them. While every peer has its blanks the timer only
    checks once a second (a new peer is noticed at the next blank of another one), so an
    idle program does not wake 60 times a second for it. Message thread only. */
class VBlankFallback : private juce::Timer
{
public:
    VBlankFallback();
    ~VBlankFallback() override;

    /** The windows whose repaints the timer sends at present. */
    int windowsWithoutVBlank() const;

    /** The live windows the timer has met. */
    int windowsWatched() const;

    /** True while the timer ticks at 60 Hz: a peer is new or lacks its blanks. */
    bool isCheckingEveryFrame() const;

    static constexpr int missedTicksBeforeTakingOver = 15;
    static constexpr int frameHz = 60;
    static constexpr int settledCheckMs = 1000;

private:
    struct Watch;

    void timerCallback() override;
    void checkEveryFrame();

    // By the peer's unique ID: a new peer may reuse a gone one's address.
    std::map<juce::uint32, std::unique_ptr<Watch>> watches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VBlankFallback)
};

} // namespace Tazu
