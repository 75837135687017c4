#include "GUI_SettingsFormats.h"

#include "SettingsPanel.h"

#include "AppSettings.h"

namespace
{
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

void storeBool (Tazu::JsonFile& settings, const juce::String& key, bool value)
{
    Tazu::setValueAtPath (settings.data, key, juce::var (value));
}
} // namespace

//==============================================================================
GUI_SettingsFormats::GUI_SettingsFormats (Tazu::JsonFile& settingsIn, ProductManager& productManagerIn)
    : settings (settingsIn), productManager (productManagerIn)
{
    setTitle ("plugin formats");
    setDescription ("plugin formats");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    const std::pair<Tazu::IOSToggle*, const AppSettings::BoolKey*> rows[] = {
        { &vst2, &AppSettings::formatVst2 },
        { &vst3, &AppSettings::formatVst3 },
        { &aax, &AppSettings::formatAax },
    };
    for (auto [toggle, key] : rows)
    {
        toggle->setToggleState (AppSettings::read (settings, *key), juce::dontSendNotification);
        toggle->onClick = [this, toggle = toggle, path = key->path]
        { formatSwitched (*toggle, path); };
        addAndMakeVisible (*toggle);
        switches.add (toggle);
    }

    productManager.setPluginFormats (getFormats());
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

void GUI_SettingsFormats::formatSwitched (Tazu::IOSToggle& toggle, const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    storeBool (settings, key, toggle.getToggleState());

    if (! (vst2.getToggleState() || vst3.getToggleState() || aax.getToggleState()))
    {
        vst3.setToggleState (true, juce::dontSendNotification);
        storeBool (settings, AppSettings::formatVst3.path, true);
    }

    settings.save();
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

    const std::pair<Tazu::IOSToggle*, const AppSettings::BoolKey*> rows[] = {
        { &confirmDestructive, &AppSettings::confirmDestructive },
        { &notifications, &AppSettings::notifications },
        { &autoUpdate, &AppSettings::autoUpdate },
    };
    for (auto [toggle, key] : rows)
    {
        const auto state = AppSettings::read (settings, *key);
        toggle->setToggleState (state, juce::dontSendNotification);
        handOn (key->path, state);
        toggle->onClick = [this, toggle = toggle, path = key->path]
        { optionSwitched (*toggle, path); };
        addAndMakeVisible (*toggle);
        switches.add (toggle);
    }

    setSize (0, pageHeight);
}

GUI_SettingsOptions::~GUI_SettingsOptions() = default;

void GUI_SettingsOptions::handOn (const juce::String& key, bool state)
{
    if (key == AppSettings::notifications.path)
        productManager.setShowNotifications (state);
    else if (key == AppSettings::autoUpdate.path)
        productManager.setAutoUpdate (state);
}

void GUI_SettingsOptions::optionSwitched (Tazu::IOSToggle& toggle, const juce::String& key)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto state = toggle.getToggleState();
    storeBool (settings, key, state);
    settings.save();
    handOn (key, state);
}

void GUI_SettingsOptions::paint (juce::Graphics& g)
{
    SettingsPanel::paint (g, *this, "Advanced");
}

void GUI_SettingsOptions::resized()
{
    layoutSwitches (*this, switches);
}
