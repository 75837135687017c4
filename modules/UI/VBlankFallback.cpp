/*
 * Each window's watch raises a flag on a vertical blank, and the timer reads and clears that flag
 * at every tick to decide whether the window needs its repaints sent. The timer has two speeds: it
 * ticks fast while a window is new or missing blanks and slows once all have blanked. A blank can
 * also speed it up again when the number of windows no longer matches the number of watches.
 */
#include "VBlankFallback.h"

namespace Tazu
{

struct VBlankFallback::Watch : juce::ComponentPeer::VBlankListener
{
    Watch (VBlankFallback& ownerIn, juce::ComponentPeer& p) : owner (ownerIn), peer (p) { peer.addVBlankListener (this); }

    ~Watch() override
    {
        if (isLive())
            peer.removeVBlankListener (this);
    }

    // The pointer is looked up first because reading the ID of a deleted peer would be invalid;
    // the ID then exposes a new peer at the same address.
    bool isLive() const { return juce::ComponentPeer::isValidPeer (&peer) && peer.getUniqueID() == id; }

    void onVBlank() override
    {
        blanked = true;
        // A peer the timer has not met yet: look at it at the next frame.
        if (! owner.isCheckingEveryFrame() && juce::ComponentPeer::getNumPeers() != (int) owner.watches.size())
            owner.checkEveryFrame();
    }

    VBlankFallback& owner;
    juce::ComponentPeer& peer;
    // Declared after peer, since members are initialised in this order.
    const juce::uint32 id = peer.getUniqueID();
    bool blanked = false;
    int missedTicks = 0;
};

VBlankFallback::VBlankFallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    checkEveryFrame();
}

int VBlankFallback::windowsWatched() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    int count = 0;
    for (const auto& [id, watch] : watches)
        if (watch->isLive())
            ++count;
    return count;
}

bool VBlankFallback::isCheckingEveryFrame() const
{
    // 60 Hz is an interval of 16 ms, well under the settled 1000.
    JUCE_ASSERT_MESSAGE_THREAD
    return isTimerRunning() && getTimerInterval() < settledCheckMs;
}

void VBlankFallback::checkEveryFrame()
{
    // A timer already at this rate is left alone, because restarting it would put off its next
    // tick.
    if (! isCheckingEveryFrame())
        startTimerHz (frameHz);
}

VBlankFallback::~VBlankFallback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
}

int VBlankFallback::windowsWithoutVBlank() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    int count = 0;
    // A closed window's watch stays in the map until the next tick, so it is filtered out here.
    for (const auto& [id, watch] : watches)
        if (watch->isLive() && watch->missedTicks >= missedTicksBeforeTakingOver)
            ++count;
    return count;
}

void VBlankFallback::timerCallback()
{
    // A gone peer's watch goes without touching the peer.
    for (auto it = watches.begin(); it != watches.end();)
        it = it->second->isLive() ? std::next (it) : watches.erase (it);

    bool everyPeerBlanked = true;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);
        // An unknown ID yields a null entry, which marks a new peer. It is judged from the next
        // tick on, after it has had time to blank.
        auto& watch = watches[peer->getUniqueID()];
        if (watch == nullptr)
        {
            watch = std::make_unique<Watch> (*this, *peer);
            everyPeerBlanked = false;
            continue;
        }

        if (std::exchange (watch->blanked, false))
        {
            watch->missedTicks = 0;
        }
        else
        {
            everyPeerBlanked = false;
            // The count stops at the limit, about a quarter of a second at 60 Hz, and a single
            // blank resets it to 0.
            if (watch->missedTicks < missedTicksBeforeTakingOver)
                ++watch->missedTicks;
        }

        // Sends the repaints collected since the last tick and draws them, as a blank would.
        if (watch->missedTicks >= missedTicksBeforeTakingOver)
            peer->performAnyPendingRepaintsNow();
    }

    // Blanks missing since the last check are counted from the next frame on.
    if (everyPeerBlanked)
    {
        if (isCheckingEveryFrame())
            startTimer (settledCheckMs);
    }
    else
    {
        checkEveryFrame();
    }
}

} // namespace Tazu
