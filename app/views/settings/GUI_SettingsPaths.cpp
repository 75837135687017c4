/*
 * Turns two stored folder texts into the folders ProductManager works with, and button clicks into
 * changes of them. The constructor passes the stored values on; after that a change runs from a
 * button, through the chooser or a default, to the row's label, the settings and ProductManager.
 * The labels are only a copy of that state, so update reads them back from ProductManager. A
 * chosen folder is checked before any of the three is touched, so a cancelled or refused choice
 * leaves them as they were.
 */
#include "GUI_SettingsPaths.h"

#include "SettingsPanel.h"

#include "AppSettings.h"
#include "views/style/GuiPalette.h"

#include <Logging.h>

GUI_SettingsPaths::GUI_Path::GUI_Path (GUI_SettingsPaths& ownerIn, const juce::String& titleIn)
    : owner (ownerIn), title (titleIn), titleLabel ({}, titleIn)
{
    folderLabel.setColour (juce::Label::textColourId, GuiPalette::primaryText.withAlpha (0.5f));
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (folderLabel);
    addAndMakeVisible (moveButton);
    addAndMakeVisible (defaultButton);
}

void GUI_SettingsPaths::GUI_Path::resized()
{
    SettingsPanel::layoutFolderRow (*this, titleLabel, folderLabel, moveButton, defaultButton);
}

namespace
{
// A stored folder that is not an absolute path is not used; the default stands in.
juce::File storedFolder (const juce::String& text, const juce::File& fallback, const juce::String& key)
{
    // File expects an absolute path and asserts on a relative one in debug builds, so the text is
    // tested before a File is made. An empty text fails the test too.
    if (juce::File::isAbsolutePath (text))
        return juce::File (text);
    Tazu::Logging::logMessage ("Ignoring " + key + " in the settings, not an absolute folder: " + text.quoted(), 3);
    return fallback;
}
} // namespace

//==============================================================================
GUI_SettingsPaths::GUI_SettingsPaths (AppBehaviour& behaviourIn, Tazu::JsonFile& settingsIn, ProductManager& productManagerIn)
    : behaviour (behaviourIn), settings (settingsIn), productManager (productManagerIn), chooser (behaviourIn)
{
    setTitle ("paths");
    setDescription ("paths");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // The label is filled from the manager after this call, so it shows the folder in force and
    // not the raw setting, which may have been replaced by the default.
    productManager.setUserFolder (storedFolder (AppSettings::read (settings, AppSettings::userPath), defaultUserFolder(), AppSettings::userPath.path), false);
    userFolder.folderLabel.setText (productManager.getUserFolderRoot(), juce::dontSendNotification);
    userFolder.moveButton.onClick = [this]
    { moveUserFolder(); };
    userFolder.defaultButton.onClick = [this]
    { resetUserFolder(); };
    addAndMakeVisible (userFolder);

    productManager.setVst2Path (storedFolder (AppSettings::read (settings, AppSettings::vst2Path), defaultVst2Folder(), AppSettings::vst2Path.path), false);
    vst2Folder.folderLabel.setText (productManager.getVst2Folder(), juce::dontSendNotification);
    vst2Folder.moveButton.onClick = [this]
    { moveVst2Folder(); };
    vst2Folder.defaultButton.onClick = [this]
    { resetVst2Folder(); };
    addAndMakeVisible (vst2Folder);

    setSize (0, 0);
}

GUI_SettingsPaths::~GUI_SettingsPaths() = default;

juce::File GUI_SettingsPaths::defaultUserFolder()
{
    return juce::File (AppSettings::defaultUserPath());
}

juce::File GUI_SettingsPaths::defaultVst2Folder()
{
    return juce::File (AppSettings::defaultVst2Path());
}

void GUI_SettingsPaths::update()
{
    // Going through File normalises the text, for example by dropping a trailing separator.
    userFolder.folderLabel.setText (juce::File (productManager.getUserFolderRoot()).getFullPathName(), juce::dontSendNotification);
    vst2Folder.folderLabel.setText (juce::File (productManager.getVst2Folder()).getFullPathName(), juce::dontSendNotification);
    // Only the height is decided here. The width stays 0 until the page is placed from outside.
    setSize (0, pageHeight);
}

juce::File GUI_SettingsPaths::userFolderTarget (const juce::File& chosen)
{
    // Only the last part of the path is tested, and case matters: "/data/My User Content" is used
    // as it is, "/data/Music" becomes "/data/Music/Tazu User Content". Choosing the current
    // content folder again therefore does not nest a second one in it.
    if (chosen.getFileName().contains ("User Content"))
        return chosen;
    return chosen.getChildFile ("Tazu User Content");
}

bool GUI_SettingsPaths::isInsideAnyFolder (const juce::File& folder, const juce::Array<juce::File>& contentFolders)
{
    // An entry with an empty path is skipped. With "/lib/A" in the list, "/lib/A" and "/lib/A/x"
    // give true, while "/lib" and "/lib/AB" give false.
    for (const auto& content : contentFolders)
        if (content.getFullPathName().isNotEmpty() && (folder == content || folder.isAChildOf (content)))
            return true;
    return false;
}

void GUI_SettingsPaths::moveUserFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    productManager.isAnyPluginRunning ([weak = juce::WeakReference<GUI_SettingsPaths> (this)] (const juce::String& family, bool running)
                                       {
                                           // The answer comes through a callback, so the page is
                                           // held weakly: if it has been deleted by then, the
                                           // action ends here.
                                           auto* page = weak.get();
                                           if (page == nullptr)
                                               return;
                                           // A running plug-in ends the action before the folder
                                           // dialog opens.
                                           if (running)
                                           {
                                               page->behaviour.showError (*page, family + " is currently running. Please exit your DAW before moving content.");
                                               return;
                                           }
                                           page->chooser.launch ("Set user data folder",
                                                                 juce::File (page->productManager.getUserFolderRoot()),
                                                                 [page] (const juce::File& chosen)
                                                                 { page->userFolderChosen (chosen); }); });
}

void GUI_SettingsPaths::userFolderChosen (const juce::File& chosen)
{
    // An empty file counts as no choice.
    if (chosen == juce::File())
        return;

    const auto target = userFolderTarget (chosen);
    // The test on the disk decides, not the result of createDirectory: it accepts a folder that
    // was already there as well as a new one, and fails when a plain file has that name.
    target.createDirectory();
    if (! target.isDirectory())
    {
        behaviour.showError (*this, "Can not create folder " + target.getFullPathName() + ".");
        return;
    }

    AppSettings::write (settings, AppSettings::userPath, target.getFullPathName());
    userFolder.folderLabel.setText (target.getFullPathName(), juce::dontSendNotification);
    // The flag is true here, unlike in the constructor, so the files go along to the new folder.
    productManager.setUserFolder (target, true);
}

// The default is used exactly as it is: userFolderTarget is not applied, so no child folder is
// added to it.
void GUI_SettingsPaths::resetUserFolder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto target = defaultUserFolder();
    userFolder.folderLabel.setText (target.getFullPathName(), juce::dontSendNotification);
    productManager.setUserFolder (target, true);
    AppSettings::write (settings, AppSettings::userPath, target.getFullPathName());
}

void GUI_SettingsPaths::moveVst2Folder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    chooser.launch ("Set VST2 folder", juce::File (productManager.getVst2Folder()), [this] (const juce::File& chosen)
                    { vst2FolderChosen (chosen); });
}

void GUI_SettingsPaths::vst2FolderChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    juce::Array<juce::File> contentFolders;
    // A family whose folder text is not absolute has no usable location to compare with and is
    // left out.
    for (const auto& family : productManager.getFamilies())
        if (const auto folder = productManager.getFamilyFolder (family); juce::File::isAbsolutePath (folder))
            contentFolders.add (juce::File (folder));

    // The refusal comes before the label, the settings and the manager are changed, so the old
    // folder stays in force in all three.
    if (isInsideAnyFolder (chosen, contentFolders))
    {
        behaviour.showError (*this, "VST2 plugins can not be installed into the library folder");
        return;
    }

    vst2Folder.folderLabel.setText (chosen.getFullPathName(), juce::dontSendNotification);
    AppSettings::write (settings, AppSettings::vst2Path, chosen.getFullPathName());
    productManager.setVst2Path (chosen, true);
}

void GUI_SettingsPaths::resetVst2Folder()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto target = defaultVst2Folder();
    vst2Folder.folderLabel.setText (target.getFullPathName(), juce::dontSendNotification);
    AppSettings::write (settings, AppSettings::vst2Path, target.getFullPathName());
    productManager.setVst2Path (target, true);
}

void GUI_SettingsPaths::paint (juce::Graphics& g)
{
    SettingsPanel::paint (g, *this, "File Locations");
}

// In a page lower than its full height the rows shrink instead of running over the edge: rest is
// the space left, and each row or gap takes at most that. At 169 there are 85 left, exactly 35 +
// 15 + 35, with rows at y 54 and 104. At 120 there are 36: the first row takes 35, the gap 1 and
// the second row gets 0.
void GUI_SettingsPaths::resized()
{
    auto rest = SettingsPanel::rowSpace (getHeight());
    const auto width = SettingsPanel::rowWidth (getWidth());
    auto y = SettingsPanel::firstRowY;

    const auto userHeight = juce::jmin (rest, rowHeight);
    userFolder.setBounds (SettingsPanel::margin, y, width, userHeight);
    y += userHeight;
    rest -= userHeight;

    const auto gap = juce::jmin (rest, rowGap);
    y += gap;
    rest -= gap;
    vst2Folder.setBounds (SettingsPanel::margin, y, width, juce::jmin (rest, rowHeight));
}
