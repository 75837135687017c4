#pragma once

#include "DorvoApplication.h"

#include <HoverTooltipWindow.h>
#include <JsonFile.h>

/** The one top-level window. It opens the application settings file, runs the
    first-start copy of user content (its mark in the settings is saved after the first
    frame, or at destruction), holds the main content and keeps its placement in
    "/windowPos" (restored at construction, re-centred when off every display, saved at
    destruction). Message thread. */
class DorvoApplication::MainWindow : public juce::DocumentWindow, private juce::ComponentMovementWatcher
{
public:
    static constexpr int minimumContentWidth = 1113;
    static constexpr int minimumHeight = 600;
    static constexpr int titleBarHeight = 26;

    MainWindow (const juce::String& title, GUI_LookAndFeel& lookAndFeel);
    ~MainWindow() override;

    Tazu::JsonFile& getSettings() noexcept { return settings; }

    /** The size the window opens at without a stored placement. */
    juce::Rectangle<int> getDefaultSize() const;

    void closeButtonPressed() override;
    void parentHierarchyChanged() override;

private:
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override {}

    int minimumWidth() const;
    void applyResizeLimits();
    void applyCornerPreference();
    void restorePlacement();

    void saveUserContentMoved();

    Tazu::JsonFile settings;
    bool userContentMoveUnsaved = false;
    juce::SharedResourcePointer<Tazu::HoverTooltipWindow> tooltipWindow;
    Tazu::HoverTooltipWindow::Watch tooltipWatch { *tooltipWindow, *this };

    JUCE_DECLARE_NON_COPYABLE (MainWindow)
};
