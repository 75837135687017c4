/*
 * Keeps one ring component over the component with the focus. A focus change enters
 * globalFocusChanged(), which picks a container, moves the ring there, sets its bounds and
 * visibility, and listens to the component and its ancestors. Their callbacks run the same method
 * again for the same component. The references held are weak, so a deleted component reads as
 * null.
 */
#include "FocusHighlighter.h"

#include "Drawing.h"
#include "LookAndFeel.h"

namespace Tazu
{

FocusHighlighter::FocusHighlighter()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    setInterceptsMouseClicks (false, false);
}

FocusHighlighter::~FocusHighlighter()
{
    stopWatching();
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusHighlighter::stopWatching()
{
    for (auto& c : watched)
        if (auto* comp = c.get())
            comp->removeComponentListener (this);
    watched.clear();
}

juce::Rectangle<int> FocusHighlighter::ringBoundsFor (juce::Rectangle<int> r, const juce::Component& f)
{
    const auto& props = f.getProperties();
    const int F = props.getWithDefault ("focus", 3);
    const int L = props.getWithDefault ("focusLeft", 0);
    const int R = props.getWithDefault ("focusRight", 0);
    const int T = props.getWithDefault ("focusTop", 0);
    const int B = props.getWithDefault ("focusBottom", 0);

    auto atLeastZero = [] (int v)
    { return juce::jmax (0, v); };
    // The margin is F + 8 on each side plus that side's extra. With the defaults, a 100 x 30
    // component at (50, 40) gets 122 x 52 at (39, 29); a focusLeft of 5 makes that 127 wide at x
    // 34. Negative properties shrink the ring, but no size falls below zero.
    const int width = atLeastZero (atLeastZero (atLeastZero (atLeastZero (r.getWidth() + 2 * F) + 16) + L) + R);
    const int height = atLeastZero (atLeastZero (atLeastZero (atLeastZero (r.getHeight() + 2 * F) + 16) + T) + B);
    return { r.getX() - (F + L + 8), r.getY() - (F + T + 8), width, height };
}

bool FocusHighlighter::shouldShowFor (juce::Component* f) const
{
    if (f == nullptr)
        return false;
    if (auto* dnd = juce::DragAndDropContainer::findParentDragContainerFor (f); dnd != nullptr && dnd->isDragAndDropActive())
        return false;
    if (! f->isVisible() || ! f->isEnabled() || f->isOnDesktop())
        return false;
    // A component inside a hidden parent is not seen either (enablement already
    // takes the parents into account).
    for (auto* p = f->getParentComponent(); p != nullptr && ! p->isOnDesktop(); p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    if (f->getTopLevelComponent() != getTopLevelComponent())
        return false;
    if (f->getName() == "Options")
        return false;
    if (! (bool) f->getProperties().getWithDefault ("enableFocusHighlighter", true))
        return false;
    if (dynamic_cast<juce::TextEditor*> (f) != nullptr)
        return false;
    return true;
}

void FocusHighlighter::globalFocusChanged (juce::Component* f)
{
    if (! isEnabled())
        return;

    if (f != nullptr)
    {
        // Ends as the nearest viewport or, without one, the topmost ancestor. Null means that f
        // has no parent, and the ring then leaves its own.
        juce::Component* container = nullptr;
        for (auto* p = f->getParentComponent(); p != nullptr; p = p->getParentComponent())
        {
            container = p;
            if (dynamic_cast<juce::Viewport*> (p) != nullptr)
                break;
        }

        if (container == nullptr)
        {
            if (auto* parent = getParentComponent())
                parent->removeChildComponent (this);
        }
        else
        {
            if (getParentComponent() != container)
                container->addChildComponent (this);
            // False keeps the ring from taking the keyboard focus itself.
            toFront (false);
            setBounds (ringBoundsFor (container->getLocalArea (f, f->getLocalBounds()), *f));
        }
    }

    // Comes after the move, because shouldShowFor() compares the top-level components of f and of
    // the ring.
    setVisible (getParentComponent() != nullptr && shouldShowFor (f));

    // refollow() passes the component already focused and so skips this block; the listeners are
    // rebuilt only when the focus goes elsewhere.
    if (f != focused.get())
    {
        stopWatching();
        focused = f;
        for (auto* c = f; c != nullptr; c = c->getParentComponent())
        {
            c->addComponentListener (this);
            watched.add (c);
        }
    }
}

void FocusHighlighter::refollow()
{
    globalFocusChanged (focused.get());
}

void FocusHighlighter::componentMovedOrResized (juce::Component&, bool, bool)
{
    refollow();
}

void FocusHighlighter::componentVisibilityChanged (juce::Component&)
{
    refollow();
}

void FocusHighlighter::componentEnablementChanged (juce::Component&)
{
    refollow();
}

void FocusHighlighter::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    // An ancestor's deletion drops its own entry, while that of the focused component ends the
    // whole watch below.
    watched.removeIf ([&c] (const juce::WeakReference<juce::Component>& w)
                      { return w.get() == &c || w.get() == nullptr; });
    if (focused.get() == &c)
    {
        focused = nullptr;
        stopWatching();
        setVisible (false);
    }
}

void FocusHighlighter::enablementChanged()
{
    // Focus changes are ignored while disabled, so enabling catches up with the component that has
    // the focus now.
    if (isEnabled())
        globalFocusChanged (juce::Component::getCurrentlyFocusedComponent());
}

// Searches the ring, its ancestors and then the look and feel. findColour() would answer black for
// a colour that is set nowhere; with this check paint() draws nothing instead.
bool FocusHighlighter::isColourDefined (int colourId) const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified (colourId))
            return true;
    return getLookAndFeel().isColourSpecified (colourId);
}

void FocusHighlighter::paint (juce::Graphics& g)
{
    if (dynamic_cast<LookAndFeel*> (&getLookAndFeel()) == nullptr || ! isEnabled() || ! isColourDefined (outerRingColourId))
        return;

    const auto outer = findColour (outerRingColourId, true);
    const auto inner = findColour (innerRingColourId, true);
    const auto ring = findColour (ringColourId, true);

    const auto b = getLocalBounds().toFloat();
    auto inset = [&b] (float d)
    {
        return juce::Rectangle<float> (b.getX() + d, b.getY() + d, juce::jmax (0.0f, b.getWidth() - 2 * d), juce::jmax (0.0f, b.getHeight() - 2 * d));
    };

    auto* f = focused.get();
    // Matches part of the runtime type name, so renaming such a class would switch its ring to the
    // rounded boxes.
    if (f != nullptr && juce::String (typeid (*f).name()).contains ("GUI_Dial"))
    {
        auto ellipse = [&] (juce::Colour c, float d, float thickness)
        {
            if (c.isTransparent())
                return;
            g.setColour (c);
            g.drawEllipse (inset (d), thickness);
        };
        // An ellipse is stroked on the centre of its line, while drawOutline() keeps the stroke
        // inside its area. The insets differ for that reason, yet both give bands of 4 to 8, 10 to
        // 12 and 8 to 10 from the edge.
        ellipse (outer, 6.0f, 4.0f);
        ellipse (inner, 11.0f, 2.0f);
        ellipse (ring, 9.0f, 2.0f);
        return;
    }

    drawOutline (g, inset (4.0f), 8.5f, outer, 4.0f, allCorners);
    drawOutline (g, inset (10.0f), 3.0f, inner, 2.0f, allCorners);
    drawOutline (g, inset (8.0f), 5.0f, ring, 2.0f, allCorners);
}

} // namespace Tazu
