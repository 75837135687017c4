/*
 * Builds, measures and paints a message dialog, and turns a press of a footer button into an index
 * for a callback. setup() only stores the texts and the callback; show() borrows the parent's look
 * and feel, runs layout() to place the children and find the size, then hands over to Modal.
 * layout() wraps the message into messageLayout, which resized() and paint() read, so both rely on
 * layout() having run since the texts last changed. Extra components sit in one list with an
 * ownership flag that decides which of them the dialog deletes.
 */
#include "ModalDialog.h"

namespace Tazu
{

void ModalDialog::DialogButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    Modal::paintModalButton (g, *this, highlighted, down, iconSpec);
}

ModalDialog::ModalDialog()
{
    // The first button's height is kept in step with buttonHeight, which also starts at 29;
    // setButtonHeight() does the same.
    buttons[0].setSize (buttons[0].getWidth(), 29);
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i].onClick = [this, i]
        { reportButton ((int) i); };
}

ModalDialog::ModalDialog (const juce::String& t, const juce::String& m, const juce::StringArray& b)
    : ModalDialog()
{
    setup (t, m, b, {});
}

ModalDialog::~ModalDialog()
{
    // Lets go of the look and feel before the children go. Borrowed components are left alive;
    // deleting an owned one also takes it out of the panel.
    setLookAndFeel (nullptr);
    for (auto& [component, owned] : components)
        if (owned)
            delete component;
    components.clear();
}

void ModalDialog::reportButton (int index)
{
    // A copy: the one-shot form releases the stored callback while it runs.
    if (auto callback = onResult)
        callback (index);
}

// Stores the trimmed texts without touching the children: the buttons get their names at the next
// layout(). Names past the fourth are kept but get no button.
void ModalDialog::setup (const juce::String& t,
                         const juce::String& m,
                         const juce::StringArray& b,
                         std::function<void (int)> callback)
{
    title = t.trim();
    message = m.trim();
    buttonNames.clear();
    for (const auto& name : b)
        buttonNames.add (name.trim());
    onResult = std::move (callback);
    setTitle (title + " " + message);
}

// Wraps the callback in a one-shot closure that replaces the one given to setup(). The dialog is
// hidden and onResult cleared before the callback runs, so the callback can show this same dialog
// again without its new onResult being wiped.
void ModalDialog::show (juce::Component& parent, std::function<void (int)> callback)
{
    onResult = [this, callback = std::move (callback)] (int index)
    {
        hide();
        onResult = nullptr;
        if (callback)
            callback (index);
    };
    show (parent);
}

void ModalDialog::show (juce::Component& parent)
{
    setName (title);
    setDescription (message);
    // layout() needs this and the next line first: the look and feel supplies the fonts it
    // measures with, showingOver the space the message may wrap in.
    setLookAndFeel (&parent.getLookAndFeel());
    showingOver = &parent;
    layout();
    Modal::show (parent);

    // The first component that wants the keyboard gets it, in the order of adding. This follows
    // Modal::show() because a component can take focus only while it is showing.
    for (auto& entry : components)
        if (entry.first->getWantsKeyboardFocus())
        {
            entry.first->grabKeyboardFocus();
            break;
        }
}

void ModalDialog::hide()
{
    Modal::hide();
    showingOver = nullptr;
    setLookAndFeel (nullptr);

    // A click flashes JUCE's button down until it is next painted, with a 100 ms timer that
    // waits for that paint; a hidden dialog is not painted, so the pressed button would
    // keep its timer (and, unless the pointer left it, its pressed look) for as long as the
    // dialog lives. A paint off screen ends the flash: the next tick stops the timer.
    juce::Image scratch (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (scratch);
    for (auto& button : buttons)
        button.paintEntireComponent (g, false); // the pointer may have left it: not down any more
}

void ModalDialog::setButtonHeight (int height)
{
    buttonHeight = height;
    buttons[0].setSize (buttons[0].getWidth(), height);
}

// The list stores the opposite of ownedByCaller: true means the dialog deletes the component. Such
// a component must be added once and not deleted by the caller; a borrowed one must outlive its
// entry. The panel's size follows at the next layout().
void ModalDialog::addComponent (juce::Component* component, bool ownedByCaller)
{
    if (component == nullptr)
        return;
    components.emplace_back (component, ! ownedByCaller);
    addAndMakeVisible (component);
}

juce::ComboBox* ModalDialog::addComboBox (const juce::String& name, const juce::StringArray& items, int width, int height)
{
    auto* box = new juce::ComboBox (name);
    // JUCE keeps item id 0 for "no selection", so three items get ids 1, 2 and 3.
    box->addItemList (items, 1);
    if (! items.isEmpty())
        box->setSelectedId (1, juce::dontSendNotification);
    box->setSize (width, height);
    addComponent (box, false);
    return box;
}

juce::ComboBox* ModalDialog::findComboBox (const juce::String& name) const
{
    for (auto& entry : components)
        if (auto* box = dynamic_cast<juce::ComboBox*> (entry.first))
            if (box->getName() == name)
                return box;
    return nullptr;
}

juce::Component* ModalDialog::addSpacer (int height)
{
    auto* spacer = new juce::Component();
    spacer->setSize (268, height);
    addComponent (spacer, false);
    return spacer;
}

void ModalDialog::removeComponent (juce::Component* component)
{
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        if (it->first == component)
        {
            const bool owned = it->second;
            removeChildComponent (component);
            // Turns the reverse iterator into a forward one for the same entry: for the last of
            // three, it.base() is the end and next (it).base() is index 2. The flag was copied
            // first because the entry is gone after this.
            components.erase (std::next (it).base());
            if (owned)
                delete component;
            return;
        }
}

void ModalDialog::clearComponents()
{
    for (auto& [component, owned] : components)
        if (owned)
            delete component;
    components.clear();
}

juce::StringArray ModalDialog::splitHighlights (const juce::String& text)
{
    juce::StringArray pieces;
    // Empty pieces are kept, which preserves the odd/even rule: "Delete *file* now" gives "Delete
    // ", "file" and " now", and a leading asterisk gives an empty piece 0.
    pieces.addTokens (text, "*", "\"");
    return pieces;
}

juce::Font ModalDialog::getMessageFont()
{
    return getLookAndFeel().getPopupMenuFont().withHeight (28.0f);
}

juce::Font ModalDialog::getTitleFont()
{
    return getLookAndFeel().getPopupMenuFont().withHeight (35.0f);
}

void ModalDialog::layout()
{
    // The hook runs before anything is measured, so it can still change texts, components or the
    // button height.
    if (onLayout)
        onLayout();

    const int b = buttonRowHeight();

    footerButtons.clear();
    removeAllChildren();
    for (auto& entry : components)
        addAndMakeVisible (entry.first);

    for (int i = 0; i < juce::jmin (buttonNames.size(), (int) buttons.size()); ++i)
    {
        auto& button = buttons[(size_t) i];
        button.setButtonText (buttonNames[i]);
        // Each layout enables the button again, including one caused by a resize.
        button.setEnabled (true);
        addAndMakeVisible (button);
        footerButtons.push_back (&button);
    }

    setName (title);

    const auto parentBounds = showingOver != nullptr ? showingOver->getLocalBounds() : juce::Rectangle<int>();

    if (message.isNotEmpty())
    {
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.setJustification (juce::Justification::left);
        text.setLineSpacing (0.0f);

        const auto font = getMessageFont();
        const auto pieces = splitHighlights (message);
        for (int i = 0; i < pieces.size(); ++i)
            text.append (pieces[i], font, juce::Colour (i % 2 == 0 ? messageColour : highlightColour));

        // With the default margins and a 29 high button row, a parent of 1000 x 800 gives 1000 - 2
        // * 120 = 760 by 800 - (29 + 240) - 40 = 491.
        const auto maxWidth = (float) (parentBounds.getWidth() - 2 * (margins.getLeft() + margins.getRight()));
        const auto maxHeight = (float) (parentBounds.getHeight() - (b + 4 * margins.getBottom()) - 40);
        messageLayout.createLayout (text, maxWidth, maxHeight);
    }
    else
    {
        messageLayout = juce::TextLayout();
    }

    int stacked = 0, widest = 0;
    for (auto& entry : components)
    {
        stacked += entry.first->getHeight();
        widest = juce::jmax (widest, entry.first->getWidth());
    }

    const int titleWidth = (int) std::ceil (getTitleFont().getStringWidthFloat (title)) + 50;
    const int contentWidth = juce::jmax (titleWidth, widest, (int) messageLayout.getWidth());

    const auto sizeBefore = getLocalBounds();
    // With default margins, a message 56 high, components 50 high and a 29 high button row, the
    // height is 160 + 56 + 50 + 29 + 60 + 60 = 415. The last 60 covers the gap of 40 that
    // resized() leaves under the message.
    setSize (contentWidth + margins.getLeft() + margins.getRight(),
             margins.getTop() + (int) messageLayout.getHeight() + stacked + b + margins.getBottom() + 60);
    // The buttons and components changed even when the size did not: place them now.
    if (getLocalBounds() == sizeBefore)
        resized();
}

void ModalDialog::resized()
{
    Modal::resized();

    auto area = getLocalBounds();
    area.removeFromTop (margins.getTop());
    area.removeFromBottom (margins.getBottom());

    if (message.isNotEmpty())
        area.removeFromTop (juce::jmin (area.getHeight(), (int) messageLayout.getHeight() + 40));

    const int sideMargins = margins.getLeft() + margins.getRight();
    for (auto& entry : components)
    {
        auto* c = entry.first;
        const int cw = c->getWidth(), ch = c->getHeight();
        const int h = juce::jmin (area.getHeight(), ch);
        // Moves the component without resizing it, since layout() measures the content from these
        // sizes. In a panel 520 wide, one of width 268 lands at 60 + (520 - 120 - 268) / 2 = 126.
        c->setTopLeftPosition (area.getX() + margins.getLeft() + (area.getWidth() - sideMargins - cw) / 2,
                               area.getY() + (h - ch) / 2);
        area.removeFromTop (h);
    }
}

void ModalDialog::paint (juce::Graphics& g)
{
    Modal::paint (g);

    if (message.isNotEmpty())
    {
        const auto lw = messageLayout.getWidth();
        const auto sideMargins = (float) (margins.getLeft() + margins.getRight());
        // The area is exactly as wide as the wrapped text, so left-justified lines are centred as
        // one block: text 300 wide in a panel of 520 starts at 60 + (400 - 300) / 2 = 110.
        const juce::Rectangle<float> area (
            (float) margins.getLeft() + (((float) getWidth() - sideMargins) - lw) * 0.5f,
            (float) margins.getTop(),
            lw,
            (float) juce::jmax (0, getHeight() - (margins.getTop() + margins.getBottom() + buttonRowHeight())));
        messageLayout.draw (g, area);
    }
}

bool ModalDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::returnKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && ! buttonNames.isEmpty())
    {
        // Return presses the last button shown: index 1 for two names, index 3 for six.
        // triggerClick() delivers the click later, after this handler has returned.
        buttons[(size_t) juce::jmin (buttonNames.size(), (int) buttons.size()) - 1].triggerClick();
        return true;
    }
    return false;
}

void ModalDialog::componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized)
{
    Modal::componentMovedOrResized (component, wasMoved, wasResized);

    // layout() takes out every child and adds the current ones back, which costs the focused one
    // its focus. The weak reference covers a component deleted by onLayout, the isShowing() check
    // one that was not put back.
    juce::WeakReference<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
    layout();
    centreInWrapper();
    if (auto* c = focused.get())
        if (c->isShowing())
            c->grabKeyboardFocus();
}

} // namespace Tazu
