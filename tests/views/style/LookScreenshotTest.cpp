// The application's controls and a dialog in a real window, grabbed from the X server
// into build/screenshots/look-controls.png and build/screenshots/look-dialog.png.

#include "ViewTestSupport.h"

#include "views/style/GUI_Background.h"
#include "views/style/GuiPalette.h"

#include <IOSToggle.h>
#include <ModalDialog.h>
#include <TestEnvironment.h>

#include <gtest/gtest.h>

namespace
{
// Holds one sample of each control in fixed places. The test below computes its sample points from
// these bounds, so moving a control in resized can break the pixel checks.
class Controls : public juce::Component
{
public:
    Controls()
    {
        // Allowed because paint fills the whole area; an opaque component that left gaps would
        // show stale pixels.
        setOpaque (true);
        addAndMakeVisible (background);
        for (auto* t : { &switchOn, &switchOff, &switchDisabled })
            addAndMakeVisible (t);
        switchOn.setToggleState (true, juce::dontSendNotification);
        // The knob is drawn from position, which is set here to its end value so that the switch
        // looks fully on in the first picture.
        switchOn.position = 1.0f;
        switchDisabled.setEnabled (false);
        addAndMakeVisible (button);
        addAndMakeVisible (translucent);
        // Black with alpha 0x26, about 15 percent, lets the glow behind the button show through.
        translucent.setColour (juce::TextButton::buttonColourId, juce::Colour (0x26000000));
        addAndMakeVisible (bar);
        addAndMakeVisible (label);
    }

    void resized() override
    {
        background.setBounds (getLocalBounds());
        label.setBounds (40, 30, 400, 30);
        switchOn.setBounds (40, 80, 300, 30);
        switchOff.setBounds (40, 120, 300, 30);
        switchDisabled.setBounds (40, 160, 300, 30);
        button.setBounds (40, 210, 140, 34);
        translucent.setBounds (200, 210, 140, 34);
        bar.setBounds (40, 270, 400, 24);
    }

    void paint (juce::Graphics& g) override { g.fillAll (GuiPalette::contentBackground); }

    GUI_Background background;
    juce::Label label { {}, "Plugin Formats" };
    Tazu::IOSToggle switchOn { "Install VST3" }, switchOff { "Install AAX" }, switchDisabled { "Install AU (macOS only)" };
    juce::TextButton button { "Browse..." }, translucent { "Reset" };
    // The bar below refers to this value, so it has to be declared first: it is then created
    // before the bar and destroyed after it.
    double progress = 0.5;
    juce::ProgressBar bar { progress };
};

// Shows a component that it does not own, so the caller must keep the content alive for as long as
// the window exists.
class Window : public juce::DocumentWindow
{
public:
    explicit Window (juce::Component& content)
        : juce::DocumentWindow ("Tazu Dorvo 3.1.8", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (26);
        setResizable (true, false);
        // The false argument keeps the window from taking the size of its content. The size comes
        // from setBounds, and the content is fitted to it.
        setContentNonOwned (&content, false);
        setBounds (40, 30, 800, 600);
        setVisible (true);
    }
    // Overridden to do nothing, since the base version asserts in debug builds when the close
    // button is pressed.
    void closeButtonPressed() override {}
};
} // namespace

TEST (LookScreenshot, ControlsAndADialogInTheApplicationWindow)
{
    // Declared first so that it is destroyed last, after the controls and the window that draw
    // with it.
    ViewTest::ScopedAppLookAndFeel lookAndFeel;
    Controls controls;
    Window window (controls);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return window.isShowing(); }));
    controls.bar.setTextToDisplay ("Downloading");

    // The bar grows to its half in steps: the picture is taken once it got there.
    const auto origin = controls.getScreenPosition() - window.getScreenPosition();
    const auto& bar = controls.bar;
    // The point is at 45 percent of the bar: 400 * 45 / 100 = 180, so x = 220 within the controls.
    // It turns green shortly before the fill ends at x = 240.
    const auto barHalf = controls.getScreenPosition() + juce::Point<int> (bar.getX() + bar.getWidth() * 45 / 100, bar.getY() + 3); // above the text
    auto shot = ViewTest::grabScreenShowing ([&] (const juce::Image& screen)
                                             { return ViewTest::colourDistance (screen.getPixelAt (barHalf.x, barHalf.y), GuiPalette::progressFill) <= 3; })
                    .getClippedImage (window.getScreenBounds());
    ASSERT_TRUE (shot.isValid()) << "the bar did not fill to its half";
    ViewTest::writeScreenshot (shot, "look-controls");
    // The bar spans x = 40 to 440 and is filled up to 240, so 60 lies in the fill and 420 in the
    // bare track. Both samples are 4 pixels below its top edge, above the text.
    EXPECT_LE (ViewTest::colourDistance (shot.getPixelAt (origin.x + 60, origin.y + 274), GuiPalette::progressFill), 3);
    EXPECT_LE (ViewTest::colourDistance (shot.getPixelAt (origin.x + 420, origin.y + 274), GuiPalette::sidebarBackground), 3);

    Tazu::ModalDialog dialog ("Uninstall", "Do you want to uninstall *Welko*?", { "Cancel", "Uninstall" });
    // A value that no button index can have, so it shows whether the callback ran.
    int answer = -1;
    dialog.show (controls, [&] (int result)
                 { answer = result; });
    const auto windowArea = window.getScreenBounds();
    // Waits for both the green button and the title colour, so that a dialog drawn halfway is not
    // taken as the result.
    shot = ViewTest::grabScreenShowing ([&] (const juce::Image& screen)
                                        { return ViewTest::areaContains (screen, windowArea, GuiPalette::modalDefaultButton, 2)
                                                 && ViewTest::areaContains (screen, windowArea, GuiPalette::modalTitle, 3); })
               .getClippedImage (windowArea);
    ASSERT_TRUE (shot.isValid()) << "the dialog did not show";
    ViewTest::writeScreenshot (shot, "look-dialog");
    EXPECT_TRUE (ViewTest::areaContains (shot, shot.getBounds(), GuiPalette::modalDefaultButton, 2)) << "the confirming button is green";
    EXPECT_TRUE (ViewTest::areaContains (shot, shot.getBounds(), GuiPalette::modalTitle, 3)) << "title";
    dialog.hide();
    // Gives a delayed callback time to arrive before the check: hiding the dialog from code must
    // not count as an answer.
    ViewTest::pump (100);
    EXPECT_EQ (answer, -1);
}
