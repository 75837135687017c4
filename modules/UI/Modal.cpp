/*
 * Shows a panel above a parent component, over a blurred or tinted picture of what it covers, and
 * keeps the keyboard focus inside it. The panel is a child of its own wrapper, which show() lays
 * over the whole parent and hide() takes away again. While shown, the modal listens to the parent
 * and to the desktop's focus, so it can follow resizes, stay in front and fetch stray focus back.
 * One list shared by all modals holds the open ones in the order shown, which decides who is on
 * top.
 */
#include "Modal.h"

#include "LookAndFeel.h"
#include "effects/ImageEffects.h"

namespace Tazu
{

namespace
{
    // Holds plain pointers without owning them; hide() and the destructor take a modal out. The
    // last entry is the one shown last.
    juce::Array<Modal*>& openModalList()
    {
        static juce::Array<Modal*> modals;
        return modals;
    }

    /** Tab order inside a shown panel: from the panel itself into its first control, and
        round from the last control to the first, never out to the components it covers. */
    class PanelFocusTraverser : public juce::KeyboardFocusTraverser
    {
    public:
        explicit PanelFocusTraverser (juce::Component& p) : panel (p) {}

        juce::Component* getNextComponent (juce::Component* current) override { return step (current, true); }
        juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, false); }

    private:
        // With controls A, B and C, Tab on C finds no next control inside the panel and goes to A,
        // and stepping back from A goes to C. The panel is not its own parent, so from the panel
        // itself the step leads straight to the first or last control. A panel without controls
        // keeps the focus.
        juce::Component* step (juce::Component* current, bool forwards)
        {
            if (current != nullptr && panel.isParentOf (current))
            {
                // Naming the base class calls its version directly; a plain call would come back
                // to this override and recurse without end.
                auto* next = forwards ? KeyboardFocusTraverser::getNextComponent (current)
                                      : KeyboardFocusTraverser::getPreviousComponent (current);
                if (next != nullptr && panel.isParentOf (next))
                    return next;
            }

            const auto all = getAllComponents (&panel);
            if (all.empty())
                return &panel;
            return forwards ? all.front() : all.back();
        }

        juce::Component& panel;
    };
} // namespace

//==============================================================================

Modal::ModalWrapper::ModalWrapper (Modal& o) : owner (o) {}

// Takes the picture that paint() shows behind the panel. It needs the parent at its final size,
// and it hides components for a moment, which can cost a control inside them the focus.
void Modal::ModalWrapper::updateBackdrop (juce::Component& parent)
{
    if (backdropTint.isOpaque())
        return; // the tint alone is painted

    // Other overlays on the same parent are hidden for the snapshot so they don't end up blurred
    // into it. Only those that were visible are noted, so none that was hidden before gets shown
    // afterwards.
    juce::Array<juce::Component*> hidden;
    for (auto* child : parent.getChildren())
        if (child != this && child->isVisible() && dynamic_cast<ModalWrapper*> (child) != nullptr)
        {
            child->setVisible (false);
            hidden.add (child);
        }

    // The wrapper itself must be out of the picture too, or a refresh would capture the old
    // backdrop and panel.
    setVisible (false);
    backdrop = parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f);
    setVisible (true);
    for (auto* child : hidden)
        child->setVisible (true);

    stackBlur (backdrop, backdropBlur);

    if (backdrop.isValid() && ! backdropTint.isTransparent())
    {
        juce::Graphics g (backdrop);
        g.setColour (backdropTint);
        g.fillAll();
    }
}

void Modal::ModalWrapper::paint (juce::Graphics& g)
{
    // The wrapper is declared opaque, so this first step has to cover its whole area.
    if (! backdropTint.isOpaque())
        g.drawImage (backdrop, getLocalBounds().toFloat());
    else
        g.fillAll (backdropTint);

    const auto panel = owner.getBounds();
    const int r = shadowRadius;
    // Leaves 2 * r on each side for the blur to spread: a panel of 400 x 300 with radius 10 needs
    // a mask of 440 x 340, drawn 20 pixels left of and above the panel.
    const int w = panel.getWidth() + 4 * r, h = panel.getHeight() + 4 * r;

    if (w >= 3 && h >= 3)
    {
        juce::Image shadow (juce::Image::SingleChannel, w, h, true);
        {
            juce::Graphics sg (shadow);
            sg.setColour (juce::Colours::white);
            // Moves the panel's shape from wrapper to mask coordinates: with no offset, a panel at
            // x 100 and radius 10 lands at 100 - 100 + 20 = 20.
            sg.fillRoundedRectangle (panel.toFloat().translated ((float) (shadowOffset.x - panel.getX() + 2 * r),
                                                                 (float) (shadowOffset.y - panel.getY() + 2 * r)),
                                     cornerSize);
        }
        stackBlur (shadow, r);
        g.setColour (shadowColour);
        // The final true uses the mask as alpha for the current colour, so the white shape comes
        // out in shadowColour.
        g.drawImageAt (shadow, panel.getX() - 2 * r, panel.getY() - 2 * r, true);
    }
}

//==============================================================================

Modal::Modal() : wrapper (*this)
{
    wrapper.setOpaque (true);
    getProperties().set ("enableFocusHighlighter", false);
    setWantsKeyboardFocus (true);
    // Tab moves between the panel's own controls, never to the covered ones behind it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // The panel stays in the wrapper for its whole life; show() and hide() only attach the wrapper
    // to a parent and detach it.
    wrapper.addAndMakeVisible (this);
}

// Also handles a modal destroyed while still shown: it leaves the list and both listener
// registrations, which would otherwise keep pointers to a dead object.
Modal::~Modal()
{
    wrapper.removeChildComponent (this);
    openModalList().removeFirstMatchingValue (this);
    if (parentComponent != nullptr)
        parentComponent->removeComponentListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    previousFocus = nullptr;
    footerButtons.clear();
}

const juce::Array<Modal*>& Modal::getOpenModals() { return openModalList(); }

void Modal::centreInWrapper()
{
    setCentrePosition (wrapper.getWidth() / 2, wrapper.getHeight() / 2);
}

void Modal::show (juce::Component& parent)
{
    auto& modals = openModalList();
    // Noted before the panel grabs the focus, and only while no modal is open. A second show() of
    // an open modal therefore can't replace it with a control of the panel.
    if (modals.isEmpty())
        previousFocus = juce::Component::getCurrentlyFocusedComponent();

    // Shown again over another parent, the modal must stop following the old one.
    if (parentComponent != nullptr && parentComponent != &parent)
        parentComponent->removeComponentListener (this);

    parentComponent = &parent;
    modals.addIfNotAlreadyThere (this);

    // The snapshot comes before the wrapper is added to the parent, and the bounds are set before
    // centring, which reads the wrapper's size.
    wrapper.updateBackdrop (parent);
    wrapper.setBounds (parent.getLocalBounds());
    centreInWrapper();

    parent.addAndMakeVisible (wrapper);
    wrapper.toFront (false);
    parent.addComponentListener (this);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    // hide() made the panel itself invisible, and a component can take the focus only while it is
    // showing.
    setVisible (true);
    grabKeyboardFocus();
}

void Modal::hide()
{
    // From here on globalFocusChanged() ignores this modal, so the focus handed back below is not
    // fetched into the panel again.
    setVisible (false);

    if (parentComponent != nullptr)
    {
        // The pointer is null if the component has been deleted in the meantime, and one that is
        // no longer showing is passed over.
        if (auto* c = previousFocus.get())
            if (c->isShowing() || c->isOnDesktop())
                c->grabKeyboardFocus();

        previousFocus = nullptr;
        parentComponent->removeComponentListener (this);
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        parentComponent->removeChildComponent (&wrapper);
        parentComponent = nullptr;
        // Frees the snapshot, which is as large as the parent; the next show() makes a new one
        // where the tint isn't opaque.
        wrapper.backdrop = juce::Image();
    }

    openModalList().removeFirstMatchingValue (this);
    openModalList().minimiseStorageOverheads();
}

// Receives the focus that globalFocusChanged() fetches back. From the panel, Tab leads to the
// first control.
void Modal::focusDefaultComponent()
{
    grabKeyboardFocus();
}

// Only stores the values; a new blur radius shows after the next show() or resize of the parent,
// when the snapshot is retaken.
void Modal::setBackdrop (juce::Colour tint, int blurRadius)
{
    wrapper.backdropTint = tint;
    wrapper.backdropBlur = blurRadius;
}

void Modal::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&getLookAndFeel()))
        lf->drawModalBackground (g, *this, wrapper.cornerSize);
}

void Modal::paintModalButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down, const juce::String& iconSpec)
{
    if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&button.getLookAndFeel()))
        lf->drawModalButton (g, button, highlighted, down, iconSpec);
}

bool Modal::keyPressed (const juce::KeyPress&)
{
    // Keys that no control in the panel used end here and don't travel on to the wrapper and the
    // parent.
    return true;
}

juce::Rectangle<int> Modal::footerRowFor (juce::Rectangle<int> area, int n, int buttonHeight)
{
    // Each button counts 166 pixels plus a gap of 11, less the gap after the last: two buttons
    // need 2 * 177 - 11 = 343. In an area 400 wide the row starts 28 pixels in; in a narrower area
    // it starts at the left edge and shrinks to fit.
    const int rowWidth = n * 177 - 11;
    const int rowHeight = juce::jmin (area.getHeight(), buttonHeight);
    const int x = area.getWidth() > rowWidth ? area.getX() + (area.getWidth() - rowWidth) / 2 : area.getX();
    return { x, area.getBottom() - rowHeight, juce::jmin (area.getWidth(), rowWidth), rowHeight };
}

void Modal::resized()
{
    centreInWrapper();

    if (footerButtons.empty())
        return;

    auto area = getLocalBounds();
    // An inset of 0 or more replaces the margins on all four sides; a negative one selects the
    // margins.
    if (footerInset >= 0)
        area = { footerInset,
                 footerInset,
                 juce::jmax (0, area.getWidth() - 2 * footerInset),
                 juce::jmax (0, area.getHeight() - 2 * footerInset) };
    else
        area = margins.subtractedFrom (area);

    // The first button's height applies to the whole row, and front() relies on the return above
    // for an empty footer.
    const auto row = footerRowFor (area, (int) footerButtons.size(), footerButtons.front()->getHeight());

    juce::Grid grid;
    grid.templateRows = { juce::Grid::TrackInfo (juce::Grid::Fr (1)) };
    for (size_t i = 0; i < footerButtons.size(); ++i)
    {
        // Equal shares with the gap of 11 give 166 per button at full row width, matching
        // footerRowFor().
        grid.templateColumns.add (juce::Grid::TrackInfo (juce::Grid::Fr (1)));
        grid.items.add (juce::GridItem (*footerButtons[i]));
    }
    grid.columnGap = juce::Grid::Px (11);
    grid.rowGap = juce::Grid::Px (11);
    grid.performLayout (row);

    // Written for every button on each pass, so one that is no longer last loses the mark.
    for (size_t i = 0; i < footerButtons.size(); ++i)
        footerButtons[i]->getProperties().set ("defaultButton", i + 1 == footerButtons.size());
}

std::unique_ptr<juce::AccessibilityHandler> Modal::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

std::unique_ptr<juce::ComponentTraverser> Modal::createKeyboardFocusTraverser()
{
    return std::make_unique<PanelFocusTraverser> (*this);
}

// Searches from the newest entry back, so the first match over this parent is the one on top.
// Modals over other parents don't count.
bool Modal::isTopmostOverParent() const
{
    const auto& modals = openModalList();
    for (int i = modals.size(); --i >= 0;)
        if (modals[i]->parentComponent == parentComponent)
            return modals[i] == this;
    return false;
}

void Modal::componentChildrenChanged (juce::Component& component)
{
    if (&component != parentComponent)
        return;

    // A view added or brought to the front while a modal is shown would be drawn over the
    // overlay and take its clicks: the overlays go back on top, in the order shown.
    static bool raising = false;
    // toFront() changes the child order and so calls back in here. The flag is static because
    // every modal open over this parent gets the call, and one pass already raises them all.
    if (raising)
        return;
    const juce::ScopedValueSetter<bool> guard (raising, true);
    for (auto* modal : openModalList())
        if (modal->parentComponent == &component)
            modal->wrapper.toFront (false);
}

void Modal::globalFocusChanged (juce::Component* focusedComponent)
{
    // Focus given to a covered component (a view that takes it when rebuilt) or left to
    // the parent or its window (a focused component went) comes back into the panel:
    // keys never reach what is hidden and never get lost while a modal is shown.
    if (focusedComponent == nullptr || parentComponent == nullptr || ! isVisible() || ! isTopmostOverParent())
        return;
    if (wrapper.isParentOf (focusedComponent))
        return;
    // Focus in a window unrelated to the parent is left alone.
    if (focusedComponent == parentComponent || focusedComponent->isParentOf (parentComponent)
        || parentComponent->isParentOf (focusedComponent))
        focusDefaultComponent();
}

void Modal::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A mere move needs nothing, as the wrapper is placed in the parent's own coordinates.
    if (! wasResized || parentComponent == nullptr)
        return;

    // Remembered because updateBackdrop() hides the wrapper for its snapshot, which can take the
    // focus from a control in the panel. The reference is weak in case that control is deleted
    // along the way.
    juce::WeakReference<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    wrapper.setBounds (parentComponent->getLocalBounds());
    wrapper.updateBackdrop (*parentComponent);
    centreInWrapper();
    if (auto* c = focused.get())
        if (c->isShowing())
            c->grabKeyboardFocus();
}

} // namespace Tazu
