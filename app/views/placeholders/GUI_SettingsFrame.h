#pragma once

#include "AppSettings.h"
#include "products/ProductManager.h"

#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

/** Stand-in until the settings frame lands: it hands the stored folders, formats and
    options to the product manager at construction, as the real pages do. */
class GUI_SettingsFrame : public juce::Component
{
public:
    GUI_SettingsFrame (Tazu::JsonFile& settings, Controller&, ProductManager& manager)
    {
        setTitle ("settings");
        setDescription ("settings");

        manager.setUserFolder (juce::File (AppSettings::read (settings, AppSettings::userPath)), false);
        manager.setVst2Path (juce::File (AppSettings::read (settings, AppSettings::vst2Path)), false);
        ProductManager::PluginFormats formats;
        formats.vst2 = AppSettings::read (settings, AppSettings::formatVst2);
        formats.vst3 = AppSettings::read (settings, AppSettings::formatVst3);
        formats.aax = AppSettings::read (settings, AppSettings::formatAax);
        formats.au = AppSettings::read (settings, AppSettings::formatAu);
        manager.setPluginFormats (formats);
        manager.setShowNotifications (AppSettings::read (settings, AppSettings::notifications));
        manager.setAutoUpdate (AppSettings::read (settings, AppSettings::autoUpdate));
    }

    void setDefaultFolders (const juce::StringArray& families) { defaultedFamilies.addArray (families); }
    void updateContent() {}

    juce::StringArray defaultedFamilies;
};
