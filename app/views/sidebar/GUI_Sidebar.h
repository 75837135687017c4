#pragma once

#include "GUI_QueueButton.h"
#include "GUI_SettingsButton.h"

#include <ProductManager.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

namespace Tazu
{
class JsonFile;
}
class ProgressFormatter;

/** The left column of the main window: logo and word mark, one button per product
    family (with a dot while one of its products has an update), the download-queue
    button and the settings button. Choosing one calls onViewSelected with the family
    index, queueIndex or settingsIndex; the chosen family is kept in
    "/ui/selectedFamily" and chosen again after each rebuild of the family list.
    Message thread only. */
class GUI_Sidebar : public juce::Component,
                    public juce::AsyncUpdater,
                    public ProductManager::Listener
{
public:
    static constexpr int queueIndex = -1;
    static constexpr int settingsIndex = -2;
    static constexpr int radioGroup = 1;

    // Layout
    static constexpr int buttonX = 11;
    static constexpr int buttonWidth = 146;
    static constexpr int familyButtonHeight = 39;
    static constexpr int familyButtonPitch = 44;
    static constexpr int listTop = 145;
    static constexpr int queueButtonFromBottom = 129;
    static constexpr int queueButtonHeight = 67;
    static constexpr int settingsButtonFromBottom = 57;
    static constexpr int settingsButtonHeight = 39;
    static constexpr int gapAboveQueueButton = 5;
    static constexpr int scrollBarThickness = 12;

    /** One family's button; its text is the family name. */
    class GUI_SidebarButton : public juce::TextButton
    {
    public:
        static constexpr int fontWeight = 600;
        static constexpr float fontHeight = 14.0f;
        static constexpr float cornerSize = 5.0f;
        static constexpr float dotSize = 8.0f;

        explicit GUI_SidebarButton (const juce::String& familyName);

        bool hasUpdate = false;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SidebarButton)
    };

    GUI_Sidebar (Tazu::JsonFile& settings, ProductManager& productManager, ProgressFormatter& progressFormatter, std::function<void (int)> onViewSelected);
    ~GUI_Sidebar() override;

    /** Shows a family (its index), the queue (queueIndex) or the settings (settingsIndex). */
    void select (int index);
    /** Recreates the family buttons from the product manager's families. */
    void build();
    /** Sets each family button's update dot from the states of all products. */
    void updateBadges();

    const juce::OwnedArray<GUI_SidebarButton>& getFamilyButtons() const noexcept { return familyButtons; }
    GUI_QueueButton& getQueueButton() noexcept { return queueButton; }
    GUI_SettingsButton& getSettingsButton() noexcept { return settingsButton; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void handleAsyncUpdate() override;
    void productsChanged() override;
    void productStateChanged (int productId) override;
    /** Counts the changed products in or out of their family's updates, then sets the dots. */
    void updateChangedBadges();
    void showBadges();

    Tazu::JsonFile& settings;
    ProductManager& productManager;
    ProgressFormatter& progressFormatter;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<GUI_SidebarButton> familyButtons;
    GUI_QueueButton queueButton;
    GUI_SettingsButton settingsButton;
    std::function<void (int)> onViewSelected;
    std::atomic<bool> rebuildPending { false };
    // Products with an update and their number per family (lower case), kept from the
    // products whose state changed since the last count.
    std::set<int> outdatedIds, changedIds;
    std::map<juce::String, int> outdatedPerFamily;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Sidebar)
};
