#pragma once

#include "products/ProductManager.h"

#include <IOSToggle.h>
#include <JsonFile.h>
#include <SettingsKeys.h>

/** The settings page "Plugin Formats": switches for VST2, VST3 and AAX. Each flip is
    stored at once and handed to ProductManager; at least one of the three stays on
    (turning the last one off turns VST3 on). Built with the frame, it hands the stored
    formats to ProductManager. Message thread only. */
class GUI_SettingsFormats : public juce::Component
{
public:
    static constexpr int pageHeight = 174;
    static constexpr int switchHeight = 20;
    static constexpr int switchGap = 15;

    GUI_SettingsFormats (Tazu::JsonFile& settings, ProductManager& productManager);
    ~GUI_SettingsFormats() override;

    /** vst2, vst3 and aax from the switches; au on, clap off. */
    ProductManager::PluginFormats getFormats() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void formatSwitched (Tazu::IOSToggle& toggle, const Tazu::Settings::BoolKey& key);

    Tazu::JsonFile& settings;
    ProductManager& productManager;

public:
    Tazu::IOSToggle vst2 { "VST2" };
    Tazu::IOSToggle vst3 { "VST3" };
    Tazu::IOSToggle aax { "AAX" };
    juce::Array<Tazu::IOSToggle*> switches;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsFormats)
};

/** The settings page "Advanced": confirmation of destructive actions, the notification
    when downloads complete and automatic product updates. Each flip is stored at once;
    the last two also go to ProductManager, as they do when the page is built. */
class GUI_SettingsOptions : public juce::Component
{
public:
    static constexpr int pageHeight = 174;

    GUI_SettingsOptions (Tazu::JsonFile& settings, ProductManager& productManager);
    ~GUI_SettingsOptions() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void optionSwitched (Tazu::IOSToggle& toggle, const Tazu::Settings::BoolKey& key);
    void handOn (const juce::String& key, bool state);

    Tazu::JsonFile& settings;
    ProductManager& productManager;

public:
    Tazu::IOSToggle confirmDestructive { "Confirm delete and cancel actions" };
    Tazu::IOSToggle notifications { "Show notifications on download completion" };
    Tazu::IOSToggle autoUpdate { "Automatically update products" };
    juce::Array<Tazu::IOSToggle*> switches;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsOptions)
};
