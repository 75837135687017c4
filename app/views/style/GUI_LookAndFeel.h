#pragma once

#include <LookAndFeel.h>

/** The application's look and feel over the toolkit's: the application's colours, fonts
    scaled once more, the window frame and title bar of the application's window, the
    window buttons, text buttons, switches, progress bars and modal panels. The one
    process-wide default look and feel. Message thread only. */
class GUI_LookAndFeel : public Tazu::LookAndFeel
{
public:
    /** The factor on every font height, on top of the toolkit's own. */
    static constexpr float fontHeightScale = 1.10315f;
    /** Windows whose names start with this get the application's title bar. */
    static constexpr const char* applicationWindowPrefix = "Tazu Dorvo";
    /** Title bar height and sidebar width that the window frame is painted for. */
    static constexpr int titleBarHeight = 26;
    static constexpr int sidebarWidth = 168;
    /** Window buttons. */
    static constexpr int windowButtonWidth = 44;
    static constexpr int windowButtonHeight = 30;
    static constexpr float cornerSize = 4.0f;

    GUI_LookAndFeel();
    ~GUI_LookAndFeel() override;

    using Tazu::LookAndFeel::getFont;
    juce::Font getFont (int weight, float height) override;
    bool controlsWantKeyboardFocus() const override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Resizable window
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // Document window
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

    // Progress bar
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& textToShow) override;
    bool isProgressBarOpaque (juce::ProgressBar&) override;

    // Modal panels
    void drawModalBackground (juce::Graphics&, Tazu::Modal&, float cornerSize) override;
    void drawModalButton (juce::Graphics&, juce::Button&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown, const juce::String& iconSpec) override;

    /** The colour ids the constructor sets, in order, with their colours. */
    static std::vector<std::pair<int, juce::Colour>> applicationColours();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_LookAndFeel)
};
