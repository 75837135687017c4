#pragma once

#include "GUI_IconLoader.h"

#include "products/ProductManager.h"

#include <PathButton.h>

#include <vector>

class Controller;

/** One product of a content view: a 137 x 197 tile with the icon, the name, a "FREE" or
    "NEW" badge, the state pill and, while a job runs, a progress ring with the percentage.
    A left click starts the obvious action or cancels the running job; a right click (or the
    keyboard's menu button) opens the product's menu. Every action goes through Controller.

    Message thread only: the listener calls of ProductManager and of the icon loader arrive
    there. The animations run only while a value moves. */
class GUI_ProductCard : public juce::Button,
                        public GUI_IconLoader::Listener,
                        public ProductManager::Listener,
                        public juce::Timer
{
public:
    static constexpr int cardWidth = 137;
    static constexpr int cardHeight = 197;
    static constexpr int animationHz = 60;
    static constexpr float hoverStep = 1.0f / 6.0f;
    static constexpr float busyStep = 1.0f / 12.0f;
    static constexpr int defaultFadeStart = 115;
    static constexpr int defaultFadeHeight = 20;
    static constexpr int newForDays = 31;

    /** A value moving toward its target by at most step per timer tick. */
    struct AnimatedValue
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;

        bool hasArrived() const noexcept { return current == target; }
        /** One tick; true when the value changed. */
        bool advance() noexcept;
    };

    /** Result ids of the card's menu. */
    enum MenuId
    {
        uninstallItem = 1,
        verifyItem = 2,
        downloadItem = 4,
        versionHistoryItem = 5
    };

    /** One entry of the card's menu: a separator has id 0. */
    struct MenuEntry
    {
        int id = 0;
        juce::String text;
        bool enabled = false;
    };

    /** What a click on the card does. */
    enum class ClickAction
    {
        none,
        showMenu,
        cancelDownload,
        download
    };

    GUI_ProductCard (ProductManager& productManager, Controller& controller, GUI_IconLoader& iconLoader);
    ~GUI_ProductCard() override;

    /** Shows another product; always 137 x 197. Its icon is asked for when first drawn. */
    void setProduct (int productId);
    int getProductId() const noexcept { return productId; }

    /** The product's menu, attached to target (the menu button) or, without one, at the mouse. */
    void showContextMenu (juce::Component* target);

    /** The entries of the menu for a product of this category, status and idleness, where
        canUninstallNow is ProductManager::canUninstall. Pure. */
    static std::vector<MenuEntry> menuEntries (const juce::String& category, int status, bool idle, bool canUninstallNow);

    /** What a click does for a product of this status and idleness. Pure. */
    static ClickAction clickActionFor (bool rightButton, int status, bool idle);

    /** Bought less than 31 days before now (a date in the future counts as new); the
        purchase date is read as year-month-day at local midnight. */
    static bool isNewProduct (const product::Info& info, juce::Time now);

    /** The share the progress ring shows: while downloading the bytes of the download
        (the figure the queue's bytes and bar show too), while verifying or uninstalling the
        action's progress, otherwise the share of the files present. */
    static double ringProgress (const product::Instance& product);

    const AnimatedValue& getHover() const noexcept { return hover; }
    const AnimatedValue& getBusy() const noexcept { return busy; }
    Tazu::PathButton& getMenuButton() noexcept { return menuButton; }

    /** Draws the icon into an area with the hover amount and completion. */
    void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, float hoverAmount, float completion) const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void iconLoaded (int id) override;
    void productStateChanged (int id) override;
    void progressChanged (int id) override;
    void timerCallback() override;

private:
    void paintContent (juce::Graphics& g);
    void drawCachedIcon (juce::Graphics& g, juce::Rectangle<float> area, float hoverAmount, float completion);
    void setTarget (AnimatedValue& value, float target);
    void runMenuResult (int result);

    ProductManager& productManager;
    Controller& controller;
    GUI_IconLoader& iconLoader;
    int productId = 0;
    Tazu::PathButton menuButton;
    AnimatedValue hover { 0.0f, 0.0f, hoverStep };
    AnimatedValue busy { 0.0f, 0.0f, busyStep };
    juce::Image iconCache; // the icon as last drawn at rest
    float cachedHover = -1.0f, cachedCompletion = -1.0f, cachedScale = 0.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_ProductCard)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_ProductCard)
};
