#pragma once

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/headers/GUI_DownloadButton.h"

#include "products/ProductManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>

class Controller;
class Metadata;

/** The first row of a family's content view: the family's plug-in with its screenshot,
    logo, badge, description, version line, install/update button and product menu.
    Message thread only; the artwork completions only trigger the async update. */
class GUI_PluginHeader : public juce::Component,
                         private juce::AsyncUpdater,
                         private ProductManager::Listener
{
public:
    static constexpr int initialWidth = 10;
    static constexpr int height = 232;
    static constexpr int titleWidth = 471, titleHeight = 74;
    static constexpr int menuButtonSize = 38;
    static constexpr int downloadButtonWidth = 153, downloadButtonHeight = 38;
    static constexpr int versionWidth = 153, versionHeight = 15;
    static constexpr int rightInset = 30, versionTop = 117, buttonTop = 134, buttonGap = 10;

    GUI_PluginHeader (Controller& controller, ProductManager& productManager, Metadata& metadata);
    ~GUI_PluginHeader() override;

    /** Shows the first of the ids and follows the state and progress of all of them. */
    void update (juce::Array<int> productIds);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The product menu for the product shown now (item ids 1 to 4 in the order shown). */
    juce::PopupMenu makeProductMenu();
    /** Runs a product menu item on the product shown now, as choosing it does. */
    void runMenuItem (int itemId);

    /** The file that holds the cached artwork of a logo or screenshot link (may not exist). */
    static juce::File getArtworkCacheFile (const juce::String& link);

private:
    void handleAsyncUpdate() override;
    void productStateChanged (int productId) override;
    void progressChanged (int productId) override;

    int shownId() const;
    void showMenu();
    void downloadClicked();
    std::unique_ptr<juce::Drawable> loadDrawable (int kind) const;

    Controller& controller;
    ProductManager& productManager;
    Metadata& metadata;
    juce::Array<int> productIds;
    std::set<int> requestedIds;
    GUI_HeaderText title { "Plugin", "Plugin" };
    GUI_Button menuButton { "Menu" };
    GUI_DownloadButton downloadButton { "Install" };
    juce::Label versionLabel;
    std::unique_ptr<juce::Drawable> logo, screenshot;
    juce::String description;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_PluginHeader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_PluginHeader)
};
