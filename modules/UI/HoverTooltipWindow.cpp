/*
 * Shows the tip of the component under the pointer, driven by mouse events from the watched
 * windows. Enter and move events go to pointerAt, which shows or hides a tip at once or starts the
 * delay; timerCallback then looks at the pointer again before it calls showTip. An exit is handled
 * one message later in handleAsyncUpdate. One timer does two jobs, told apart by overShadow: the
 * delay before a tip, and the repeated check while the pointer is over the tip's shadow.
 */
#include "HoverTooltipWindow.h"

namespace Tazu
{
namespace
{
    constexpr int quickMovePixels = 12; // a move this far restarts the delay, as in JUCE
    // A tip hidden at 10000 ms lets another show without delay up to 10499.
    constexpr juce::uint32 justHiddenMs = 500; // just after a tip went, another shows at once
    constexpr int shadowCheckMs = 123; // JUCE's tooltip tick
} // namespace

HoverTooltipWindow::HoverTooltipWindow (juce::Component* parent, int delay) : juce::Component ("tooltip"), delayMs (delay)
{
    setAlwaysOnTop (true);
    setOpaque (true);
    setAccessible (false);
    // With a parent the tip is a hidden child of it; without one, showTip puts it on the desktop
    // each time.
    if (parent != nullptr)
        parent->addChildComponent (this);
}

HoverTooltipWindow::~HoverTooltipWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelPendingUpdate();
    hideTip();
    // Watched windows may outlive the tooltip and would go on sending events to a destroyed
    // listener.
    for (auto& window : watched)
        if (window != nullptr)
            window->removeMouseListener (this);
}

HoverTooltipWindow::Watch::Watch (HoverTooltipWindow& tooltipIn, juce::Component& windowIn) : tooltip (&tooltipIn), window (&windowIn)
{
    JUCE_ASSERT_MESSAGE_THREAD
    tooltipIn.watched.add (&windowIn);
    // The true asks for the events of nested children too; tips belong to those more often than to
    // the window itself.
    windowIn.addMouseListener (&tooltipIn, true);
}

// Either side may be destroyed first, so both are held by SafePointer and checked here.
HoverTooltipWindow::Watch::~Watch()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (tooltip == nullptr)
        return;
    if (window != nullptr)
        window->removeMouseListener (tooltip.getComponent());
    // Entries whose window has already gone are dropped along with this one.
    tooltip->watched.removeIf ([this] (const auto& w)
                               { return w == nullptr || w.getComponent() == window.getComponent(); });
    if (tooltip->watched.isEmpty())
        tooltip->hideTip();
}

void HoverTooltipWindow::paint (juce::Graphics& g)
{
    getLookAndFeel().drawTooltip (g, tipShowing, getWidth(), getHeight());
}

// A tip takes the scale of the component it describes. lastComponent must therefore be set before
// showTip runs, as pointerAt does.
float HoverTooltipWindow::getDesktopScaleFactor() const
{
    if (lastComponent != nullptr)
        return juce::Component::getApproximateScaleFactorForComponent (lastComponent.getComponent());
    return juce::Component::getDesktopScaleFactor();
}

// Asks just the component itself, not its parents. The result is empty while the application is in
// the background, a mouse button is down or a modal component blocks the target.
juce::String HoverTooltipWindow::tipFor (juce::Component* component) const
{
    if (component == nullptr || component == this || ! juce::Process::isForegroundProcess()
        || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return {};
    if (auto* client = dynamic_cast<juce::TooltipClient*> (component))
        if (! component->isCurrentlyBlockedByAnotherModalComponent())
            return client->getTooltip();
    return {};
}

bool HoverTooltipWindow::isWatched (const juce::Component* component) const
{
    for (const auto& window : watched)
        if (window != nullptr && (window == component || window->isParentOf (component)))
            return true;
    return false;
}

void HoverTooltipWindow::mouseEnter (const juce::MouseEvent& e)
{
    // As a child of a watched window the tip sends its own events here too. Passing them on would
    // find no tip for it and hide it under the pointer.
    if (e.eventComponent != this)
        pointerAt (e.eventComponent, e.getScreenPosition());
}

void HoverTooltipWindow::mouseMove (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        pointerAt (e.eventComponent, e.getScreenPosition());
}

void HoverTooltipWindow::mouseExit (const juce::MouseEvent&)
{
    // The component under the pointer changes after the exit: look at it on the next message.
    triggerAsyncUpdate();
}

void HoverTooltipWindow::mouseDown (const juce::MouseEvent&)
{
    hideTip();
    stopTimer(); // the next move starts the delay again
}

void HoverTooltipWindow::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&)
{
    hideTip();
    // What is under the resting pointer scrolled: its tip after the delay.
    lastComponent = e.eventComponent;
    // With no last tip, the next move over a component that has one counts as a change.
    lastTip = {};
    delayStart = lastPosition = e.getScreenPosition();
    startTimer (delayMs);
}

// Compares bounds only, so it also holds while a shadow window covers the watched one.
bool HoverTooltipWindow::isPointerInAWatchedWindow() const
{
    const auto pointer = juce::Desktop::getMousePosition();
    for (const auto& window : watched)
        if (window != nullptr && window->getScreenBounds().contains (pointer))
            return true;
    return false;
}

void HoverTooltipWindow::pointerAt (juce::Component* component, juce::Point<int> screenPosition)
{
    overShadow = false;
    const auto tip = tipFor (component);
    // Must be worked out before the fields below are overwritten.
    const auto changed = component != lastComponent.getComponent() || tip != lastTip;
    lastComponent = component;
    lastTip = tip;
    lastPosition = screenPosition;

    // While a tip shows there is no delay: an unchanged tip stays where it is, another replaces it
    // at the pointer, and an empty one hides it.
    if (isVisible())
    {
        stopTimer();
        if (tip.isEmpty())
            hideTip();
        else if (changed)
            showTip (tip, screenPosition);
        return;
    }
    if (changed && tip.isNotEmpty() && juce::Time::getApproximateMillisecondCounter() < lastHideTime + justHiddenMs)
    {
        stopTimer();
        showTip (tip, screenPosition);
        return;
    }

    if (tip.isEmpty())
    {
        stopTimer();
        return;
    }
    // Small moves leave the delay running. From a start at (100, 100), a move to (112, 100) is
    // exactly 12 pixels and changes nothing; (113, 100) restarts it. Slow drift adds up, since
    // delayStart stays put until then.
    if (changed || ! isTimerRunning() || screenPosition.getDistanceFrom (delayStart) > quickMovePixels)
    {
        delayStart = screenPosition;
        startTimer (delayMs);
    }
}

void HoverTooltipWindow::timerCallback()
{
    if (overShadow)
    {
        // No events while the pointer is over the tip's shadow: follow it until it leaves.
        if (! isPointerInAWatchedWindow())
            handleAsyncUpdate();
        return;
    }

    // JUCE timers repeat, so stopping here makes the delay one-shot.
    stopTimer();
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.isTouch() ? nullptr : source.getComponentUnderMouse();
    // The component may have gone or another may have come under the pointer during the delay.
    if (under == nullptr || under != lastComponent.getComponent() || ! isWatched (under))
        return;

    // The text is asked for again because it may have changed since the last move.
    const auto tip = tipFor (under);
    // Not where the pointer was just pressed (as JUCE's tooltip window does).
    if (tip.isNotEmpty() && tip != tipShowing && source.getLastMouseDownPosition().roundToInt() != lastPosition)
        showTip (tip, lastPosition);
}

void HoverTooltipWindow::handleAsyncUpdate()
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = source.getComponentUnderMouse();
    if (under != nullptr && isWatched (under))
        return;

    // The shadow windows around a showing tip take the pointer (and its events) from the
    // window below; the tip stays while the pointer is still over that window.
    if (isVisible() && ! overShadow && isPointerInAWatchedWindow())
    {
        overShadow = true;
        startTimer (shadowCheckMs);
        return;
    }

    // Also reached from timerCallback with overShadow set, which skips the shadow branch above.
    // Forgetting the component makes a return to it count as a change, so its tip can show at
    // once.
    overShadow = false;
    stopTimer();
    hideTip();
    lastComponent = nullptr;
    lastTip = {};
}

void HoverTooltipWindow::showTip (const juce::String& tip, juce::Point<int> screenPosition)
{
    if (tipShowing != tip)
    {
        tipShowing = tip;
        repaint();
    }

    if (auto* parent = getParentComponent())
    {
        setBounds (getLookAndFeel().getTooltipBounds (tip, parent->getLocalPoint (nullptr, screenPosition), parent->getLocalBounds()));
        setVisible (true);
    }
    else
    {
        // Screen positions are in the desktop's scale, this window's bounds in its own.
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor() / getDesktopScaleFactor();
        const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (screenPosition)->userArea;
        setBounds (getLookAndFeel().getTooltipBounds (tip, (screenPosition.toFloat() * scale).roundToInt(), (area.toFloat() * scale).getSmallestIntegerContainer()));
        setVisible (true);
        addToDesktop (juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsTemporary
                      | juce::ComponentPeer::windowIgnoresKeyPresses | juce::ComponentPeer::windowIgnoresMouseClicks);
    }
    toFront (false);
}

void HoverTooltipWindow::hideTip()
{
    // Leaving early keeps lastHideTime, so clicks with no tip showing do not prolong the time in
    // which another tip shows at once.
    if (! isVisible())
        return;
    tipShowing = {};
    removeFromDesktop();
    setVisible (false);
    lastHideTime = juce::Time::getApproximateMillisecondCounter();
}
} // namespace Tazu
