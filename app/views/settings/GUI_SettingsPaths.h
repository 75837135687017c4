#pragma once

#include "GUI_FolderChooser.h"

#include "products/ProductManager.h"

#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The settings page "File Locations": the user-content root and the VST2 folder, each
    in a row with "Move" (choose another folder) and "Default". Every change is stored in
    the application settings ("/userpath", "/vst2path") and handed to ProductManager,
    which moves the files along. When built, the page hands the stored folders to
    ProductManager without moving anything. Message thread only. */
class GUI_SettingsPaths : public juce::Component
{
    AppBehaviour& behaviour;
    Tazu::JsonFile& settings;
    ProductManager& productManager;

public:
    static constexpr int pageHeight = 169;
    static constexpr int rowHeight = 35;
    static constexpr int rowGap = 15;

    /** One folder row: title, folder (dimmed), "Move" and "Default". */
    class GUI_Path : public juce::Component
    {
    public:
        GUI_Path (GUI_SettingsPaths& owner, const juce::String& title);

        void resized() override;

        GUI_SettingsPaths& owner;
        juce::String title;
        juce::Label titleLabel;
        juce::Label folderLabel;
        juce::TextButton moveButton { "Move" };
        juce::TextButton defaultButton { "Default" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Path)
    };

    GUI_SettingsPaths (AppBehaviour& behaviour, Tazu::JsonFile& settings, ProductManager& productManager);
    ~GUI_SettingsPaths() override;

    /** The rows show ProductManager's folders; the page takes its height. */
    void update();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The default user-content root and VST2 folder. */
    static juce::File defaultUserFolder();
    static juce::File defaultVst2Folder();

    /** The folder a chosen user folder stands for: the chosen one when its name holds
        "User Content", else its child "Tazu User Content". */
    static juce::File userFolderTarget (const juce::File& chosen);

    /** The refusal of a VST2 folder: equal to or inside a content folder. */
    static bool isInsideAnyFolder (const juce::File& folder, const juce::Array<juce::File>& contentFolders);

    // The four actions of the rows' buttons.
    void moveUserFolder();
    void resetUserFolder();
    void moveVst2Folder();
    void resetVst2Folder();

    GUI_Path userFolder { *this, "User Folder" };
    GUI_Path vst2Folder { *this, "VST2 Folder" };

private:
    void userFolderChosen (const juce::File& chosen);
    void vst2FolderChosen (const juce::File& chosen);

    GUI_FolderChooser chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_SettingsPaths)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsPaths)
};
