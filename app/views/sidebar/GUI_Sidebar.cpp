/*
 * Lists the product families as buttons in a scrolling column above the queue and settings
 * buttons, with one selection across them all. Product callbacks only note what changed and
 * trigger an async update, which either rebuilds the column and restores the stored family or
 * recounts just the changed products. Clicks and rebuilds both go through select, which tells the
 * owner, sets the toggle states and stores the family. outdatedIds and outdatedPerFamily must
 * change together, because the badges are read from the second alone.
 */
#include "GUI_Sidebar.h"

#include "AppIcons.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/progress/ProgressFormatter.h"
#include "views/style/GuiPalette.h"
#include <SettingsKeys.h>

#include <JsonFile.h>

#include <set>
#include <utility>

//==============================================================================
GUI_Sidebar::GUI_SidebarButton::GUI_SidebarButton (const juce::String& familyName) : juce::TextButton (familyName)
{
    setButtonText (familyName);
}

void GUI_Sidebar::GUI_SidebarButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (getToggleState())
    {
        g.setColour (GuiPalette::navButtonBackground);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
    }
    else if (highlighted || down)
    {
        g.setColour (GuiPalette::navButtonBackground.withMultipliedAlpha (0.5f));
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);
    }

    // The text keeps 15 free on both sides, and a dot takes up to 14 more from its right end. At a
    // width of 180 the text has 150; with a dot, the dot starts at 157 and the text shrinks to
    // 136, ending at 151.
    float tw = juce::jmax (0.0f, w - 30.0f);

    if (hasUpdate)
    {
        g.setColour (GuiPalette::notice);
        g.fillEllipse (7.0f + tw, h / 2.0f - dotSize / 2.0f, dotSize, dotSize);
        tw -= juce::jmin (14.0f, tw);
    }

    g.setColour (GuiPalette::navButtonText);
    g.setFont (fontFor (*this, fontWeight, fontHeight));
    g.drawText (getButtonText(), juce::Rectangle<float> (15.0f, 0.0f, tw, h), juce::Justification::centredLeft, false);
}

//==============================================================================
GUI_Sidebar::GUI_Sidebar (Tazu::JsonFile& settingsIn, ProductManager& manager, ProgressFormatter& formatter, std::function<void (int)> onViewSelectedIn)
    : settings (settingsIn),
      productManager (manager),
      progressFormatter (formatter),
      queueButton (formatter, "Queued..."),
      settingsButton ("Settings"),
      onViewSelected (std::move (onViewSelectedIn))
{
    setTitle ("sidebar");
    setDescription ("sidebar");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // False leaves the ownership of content with the sidebar: it is a member and the viewport must
    // not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    addAndMakeVisible (viewport);

    for (juce::Button* button : { (juce::Button*) &queueButton, (juce::Button*) &settingsButton })
    {
        button->setRadioGroupId (radioGroup, juce::dontSendNotification);
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }
    queueButton.onClick = [this]
    { select (queueIndex); };
    settingsButton.onClick = [this]
    { select (settingsIndex); };

    // No family buttons exist yet: they are built in the async update that follows
    // productsChanged.
    productManager.addListener (this);
}

GUI_Sidebar::~GUI_Sidebar()
{
    JUCE_ASSERT_MESSAGE_THREAD
    productManager.removeListener (this);
    cancelPendingUpdate();
}

//==============================================================================
void GUI_Sidebar::productsChanged()
{
    // The flag is set before the trigger, so the update is sure to see it. Several calls before
    // that update runs end in one rebuild.
    rebuildPending = true;
    triggerAsyncUpdate();
}

void GUI_Sidebar::productStateChanged (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    changedIds.insert (productId);
    triggerAsyncUpdate();
}

// A rebuild goes before single changes, because its updateBadges counts every product and clears
// changedIds. The flag is read and cleared in one step, so a productsChanged call that comes later
// brings another rebuild.
void GUI_Sidebar::handleAsyncUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! rebuildPending.exchange (false))
    {
        updateChangedBadges();
        return;
    }

    build();

    const auto stored = Tazu::Settings::read (settings, Tazu::Settings::selectedFamily);
    const auto& families = productManager.getFamilies();
    // Index 0 stays when the stored family is not in the list, so the first family is selected and
    // select stores its name. With no families at all nothing is stored.
    int index = 0;
    for (size_t i = 0; i < families.size(); ++i)
    {
        if (families[i] == stored)
        {
            index = (int) i;
            break;
        }
    }
    select (index);
}

//==============================================================================
void GUI_Sidebar::build()
{
    JUCE_ASSERT_MESSAGE_THREAD
    familyButtons.clear();

    const auto& families = productManager.getFamilies();
    for (size_t i = 0; i < families.size(); ++i)
    {
        // The index is the family's place in getFamilies, and select and showBadges look the
        // family up by it, so a changed list needs new buttons.
        const int index = (int) i;
        auto* button = familyButtons.add (new GUI_SidebarButton (families[i]));
        button->hasUpdate = false;
        button->setToggleState (index == 0, juce::dontSendNotification);
        button->setRadioGroupId (radioGroup, juce::dontSendNotification);
        button->setToggleable (true); // a click does not toggle it: select sets the states
        button->setClickingTogglesState (false);
        button->onClick = [this, index]
        { select (index); };
        content.addAndMakeVisible (button);
    }

    // The badges need the finished buttons. resized is called directly because the new buttons
    // need bounds although the sidebar's own size has not changed.
    updateBadges();
    resized();
}

void GUI_Sidebar::select (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (onViewSelected)
        onViewSelected (index);

    // A JUCE radio group acts only among children of one parent. The family buttons sit in content
    // and the other two in the sidebar, so the states of both sets are written here.
    for (int i = 0; i < familyButtons.size(); ++i)
        familyButtons[i]->setToggleState (i == index, juce::dontSendNotification);

    const auto& families = productManager.getFamilies();
    // An index outside the list leaves the stored family as it was.
    if (index >= 0 && index < (int) families.size())
        Tazu::Settings::write (settings, Tazu::Settings::selectedFamily, families[(size_t) index]);

    queueButton.setToggleState (index == queueIndex, juce::dontSendNotification);
    settingsButton.setToggleState (index == settingsIndex, juce::dontSendNotification);
}

void GUI_Sidebar::updateBadges()
{
    JUCE_ASSERT_MESSAGE_THREAD
    changedIds.clear();
    // The count starts from nothing. Family names are lower-cased as keys, here and in showBadges,
    // so spelling differences in case do not lose a badge.
    outdatedIds.clear();
    outdatedPerFamily.clear();
    for (const auto id : productManager.getProductIds())
    {
        const auto& product = productManager.getProduct (id);
        if (product.status.load() == product::Instance::update)
        {
            outdatedIds.insert (id);
            ++outdatedPerFamily[juce::String (product.info.family).toLowerCase()];
        }
    }
    showBadges();
}

void GUI_Sidebar::updateChangedBadges()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A state update names one product: only those are counted again, not the catalogue.
    for (const auto id : std::exchange (changedIds, {}))
    {
        if (! productManager.hasProduct (id))
            continue; // the table was reloaded: the rebuild counts it
        const auto& product = productManager.getProduct (id);
        const bool outdated = product.status.load() == product::Instance::update;
        // The comparison with the last counted state keeps a repeated report from being counted
        // twice.
        if (outdated == (outdatedIds.count (id) > 0))
            continue;
        const auto family = juce::String (product.info.family).toLowerCase();
        if (outdated)
        {
            outdatedIds.insert (id);
            ++outdatedPerFamily[family];
        }
        else
        {
            outdatedIds.erase (id);
            // An entry is erased when it reaches 0, since showBadges only asks whether the family
            // has one. From 2 it drops to 1 and the dot stays; from 1 it goes and so does the dot.
            if (--outdatedPerFamily[family] <= 0)
                outdatedPerFamily.erase (family);
        }
    }
    showBadges();
}

void GUI_Sidebar::showBadges()
{
    const auto& families = productManager.getFamilies();
    for (int i = 0; i < familyButtons.size(); ++i)
    {
        auto* button = familyButtons[i];
        // The list may be shorter than the column until the rebuild has run; a button beyond its
        // end shows no dot.
        const bool flag = i < (int) families.size() && outdatedPerFamily.count (families[(size_t) i].toLowerCase()) > 0;
        if (button->hasUpdate != flag)
        {
            button->hasUpdate = flag;
            button->repaint();
        }
    }
}

//==============================================================================
void GUI_Sidebar::paint (juce::Graphics& g)
{
    g.setColour (GuiPalette::navButtonText);
    AppIcons::draw (g, AppIcons::get().logoMark, { 59.0f, 42.0f, 49.0f, 49.0f });
    AppIcons::draw (g, AppIcons::get().wordmark, { 59.0f, 94.64f, 50.0f, 14.36f });
}

void GUI_Sidebar::resized()
{
    const int h = getHeight();
    // The two lower buttons hang from the bottom edge and are placed first, because the viewport's
    // height is derived from the queue button's top. In a low window that height stops at 0.
    queueButton.setBounds (buttonX, h - queueButtonFromBottom, buttonWidth, queueButtonHeight);
    settingsButton.setBounds (buttonX, h - settingsButtonFromBottom, buttonWidth, settingsButtonHeight);
    viewport.setBounds (0, listTop, getWidth(), juce::jmax (0, queueButton.getY() - listTop - gapAboveQueueButton));

    for (int i = 0; i < familyButtons.size(); ++i)
        familyButtons[i]->setBounds (buttonX, familyButtonPitch * i, buttonWidth, familyButtonHeight);

    // The content grows with the number of families and scrolls once it is higher than the
    // viewport. With none, the height is 0 instead of the formula's minus gapAboveQueueButton.
    const int n = familyButtons.size();
    content.setSize (viewport.getWidth(), n > 0 ? familyButtonPitch * n - gapAboveQueueButton : 0);
}
