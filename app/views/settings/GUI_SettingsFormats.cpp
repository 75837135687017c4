/*
 * Two settings pages made of toggle rows, each toggle bound to a stored boolean key. On
 * construction the toggles take their stored states and get click handlers, and the product
 * manager receives its starting values. A later flip writes the key first and then informs the
 * product manager: the formats page hands over its whole set of formats each time, the options
 * page at most the one value that changed. Both stack their toggles with the same layout function.
 */
#include "GUI_SettingsFormats.h"

#include "SettingsPanel.h"

#include <SettingsKeys.h>

namespace
{
// Spends the height from rowSpace from top to bottom, so a short page squeezes its last rows
// instead of overflowing. With 40 pixels to spend, the first switch takes 20 and its gap 15, the
// second gets the remaining 5 and the third a height of 0.
void layoutSwitches (juce::Component& page, const juce::Array<Tazu::IOSToggle*>& switches)
{
    auto rest = SettingsPanel::rowSpace (page.getHeight());
    auto y = SettingsPanel::firstRowY;
    for (auto* toggle : switches)
    {
        const auto height = juce::jmin (rest, GUI_SettingsFormats::switchHeight);
        toggle->setBounds (SettingsPanel::margin, y, SettingsPanel::rowWidth (page.getWidth()), height);
        y += height;
        rest -= height;
        const auto gap = juce::jmin (rest, GUI_SettingsFormats::switchGap);
        y += gap;
        rest -= gap;
    }
}
} // namespace

//==============================================================================
GUI_SettingsFormats::GUI_SettingsFormats (Tazu::JsonFile& settingsIn, ProductManager& productManagerIn)
    : settings (settingsIn), productManager (productManagerIn)
{
    setTitle ("plugin formats");
    setDescription ("plugin formats");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    const std::pair<Tazu::IOSToggle*, const Tazu::Settings::BoolKey*> rows[] = {
        { &vst2, &Tazu::Settings::formatVst2 },
        { &vst3, &Tazu::Settings::formatVst3 },
        { &aax, &Tazu::Settings::formatAax },
    };
    for (auto [toggle, key] : rows)
    {
        toggle->setToggleState (Tazu::Settings::read (settings, *key), juce::dontSendNotification);
        // The init-captures copy the two pointers out of the local table, which is gone by the
        // time a click arrives.
        toggle->onClick = [this, toggle = toggle, key = key]
        { formatSwitched (*toggle, *key); };
        addAndMakeVisible (*toggle);
        switches.add (toggle);
    }

    productManager.setPluginFormats (getFormats());
    // The width stays 0 until GUI_SettingsFrame sizes the page to its grid; only the height is
    // decided here.
    setSize (0, pageHeight);
}

GUI_SettingsFormats::~GUI_SettingsFormats() = default;

ProductManager::PluginFormats GUI_SettingsFormats::getFormats() const
{
    ProductManager::PluginFormats formats;
    formats.vst2 = vst2.getToggleState();
    formats.vst3 = vst3.getToggleState();
    formats.aax = aax.getToggleState();
    formats.au = true;
    formats.clap = false;
    return formats;
}

void GUI_SettingsFormats::formatSwitched (Tazu::IOSToggle& toggle, const Tazu::Settings::BoolKey& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    Tazu::Settings::write (settings, key, toggle.getToggleState());

    // One format stays on: the last one switched off turns VST3 on again.
    if (! (vst2.getToggleState() || vst3.getToggleState() || aax.getToggleState()))
    {
        // Set without notification, the switch runs no click handler, so the key has to be written
        // here as well. If only AAX was on and is flipped off, the settings end with AAX false and
        // VST3 true, and the call below passes on that corrected set.
        vst3.setToggleState (true, juce::dontSendNotification);
        Tazu::Settings::write (settings, Tazu::Settings::formatVst3, true);
    }

    productManager.setPluginFormats (getFormats());
}

void GUI_SettingsFormats::paint (juce::Graphics& g)
{
    SettingsPanel::paint (g, *this, "Plugin Formats");
}

void GUI_SettingsFormats::resized()
{
    layoutSwitches (*this, switches);
}

//==============================================================================
GUI_SettingsOptions::GUI_SettingsOptions (Tazu::JsonFile& settingsIn, ProductManager& productManagerIn)
    : settings (settingsIn), productManager (productManagerIn)
{
    setTitle ("advanced");
    setDescription ("advanced");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    const std::pair<Tazu::IOSToggle*, const Tazu::Settings::BoolKey*> rows[] = {
        { &confirmDestructive, &Tazu::Settings::confirmDestructive },
        { &notifications, &Tazu::Settings::notifications },
        { &autoUpdate, &Tazu::Settings::autoUpdate },
    };
    for (auto [toggle, key] : rows)
    {
        const auto state = Tazu::Settings::read (settings, *key);
        toggle->setToggleState (state, juce::dontSendNotification);
        handOn (key->path, state);
        toggle->onClick = [this, toggle = toggle, key = key]
        { optionSwitched (*toggle, *key); };
        addAndMakeVisible (*toggle);
        switches.add (toggle);
    }

    setSize (0, pageHeight);
}

GUI_SettingsOptions::~GUI_SettingsOptions() = default;

// Picks the receiver by the key's path. The confirmation key matches neither branch, so its value
// is only stored.
void GUI_SettingsOptions::handOn (const juce::String& key, bool state)
{
    if (key == Tazu::Settings::notifications.path)
        productManager.setShowNotifications (state);
    else if (key == Tazu::Settings::autoUpdate.path)
        productManager.setAutoUpdate (state);
}

void GUI_SettingsOptions::optionSwitched (Tazu::IOSToggle& toggle, const Tazu::Settings::BoolKey& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto state = toggle.getToggleState();
    Tazu::Settings::write (settings, key, state);
    handOn (key.path, state);
}

void GUI_SettingsOptions::paint (juce::Graphics& g)
{
    SettingsPanel::paint (g, *this, "Advanced");
}

void GUI_SettingsOptions::resized()
{
    layoutSwitches (*this, switches);
}
