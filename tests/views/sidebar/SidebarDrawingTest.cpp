/*
 * Paints sidebar buttons into images and compares single pixels or areas with the expected
 * colours, without needing a window. The first test takes the buttons of a filled sidebar through
 * their states, the second compares one separate button with and without its update dot. Colour
 * distances allow for rounding and soft edges.
 */
#include "SidebarFixture.h"

#include "views/style/GuiPalette.h"

namespace
{
// Switches the button without notification, so painting a state does not trigger the sidebar's
// selection. The hover state is put back afterwards, but the toggle stays as set, which is why
// callers pass both for each picture.
juce::Colour pixelOf (juce::Button& button, juce::Button::ButtonState state, bool on, juce::Point<int> p)
{
    button.setToggleState (on, juce::dontSendNotification);
    button.setState (state);
    const auto image = ViewTest::paintedImage (button);
    button.setState (juce::Button::buttonNormal);
    return image.getPixelAt (p.x, p.y);
}

// Includes the alpha, so a failure tells 80252f3a from ff252f3a.
std::string argb (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}
} // namespace

TEST_F (SidebarTest, ButtonsFillByStateFamilyAndSettingsClearQueueDark)
{
    refreshAndWait();
    // Taken after the refresh, because the family buttons exist only once the catalogue has been
    // read.
    auto& family = *sidebar->getFamilyButtons()[1];
    auto& settingsButton = sidebar->getSettingsButton();
    auto& queue = sidebar->getQueueButton();

    // The hover fill is the chosen colour at about half opacity (0x80 of 0xff), so these
    // comparisons need the alpha as well as the colour.
    const juce::Colour on (0xff252f3a), hovered (0x80252f3a), clear (0x00000000), queueOff (0xff0e1014);
    struct Row
    {
        juce::Button* button;
        juce::Button::ButtonState state;
        bool on;
        juce::Colour fill;
    };
    const Row table[] = {
        { &family, juce::Button::buttonNormal, true, on },
        { &family, juce::Button::buttonOver, false, hovered },
        { &family, juce::Button::buttonDown, false, hovered },
        { &family, juce::Button::buttonNormal, false, clear },
        { &settingsButton, juce::Button::buttonNormal, true, on },
        { &settingsButton, juce::Button::buttonOver, false, hovered },
        { &settingsButton, juce::Button::buttonNormal, false, clear },
        { &queue, juce::Button::buttonNormal, true, on },
        { &queue, juce::Button::buttonOver, false, hovered },
        { &queue, juce::Button::buttonNormal, false, queueOff },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.button->getName() + " state " + juce::String ((int) row.state) + (row.on ? " on" : " off"));
        // Inside, away from icons and texts, and inside the rounded corners.
        const auto spot = juce::Point<int> (row.button->getWidth() - 4, row.button->getHeight() - 4);
        EXPECT_LE (ViewTest::colourDistance (pixelOf (*row.button, row.state, row.on, spot), row.fill), 2) << argb (pixelOf (*row.button, row.state, row.on, spot));
        // An opaque fill has alpha 0xff, so staying below 0xc0 at the outermost pixel shows that
        // the corner is cut. The hover fill, at 0x80, is below the limit anyway.
        EXPECT_EQ (pixelOf (*row.button, row.state, row.on, { 0, 0 }).getAlpha() < 0xc0, true) << "rounded corner";
    }
}

TEST_F (SidebarTest, TheUpdateDotSitsBeforeTheRightEndAndShortensTheName)
{
    GUI_Sidebar::GUI_SidebarButton button ("Farnholt Extended Edition Name");
    button.setSize (146, 39);
    const auto plain = ViewTest::paintedImage (button);
    button.hasUpdate = true;
    const auto dotted = ViewTest::paintedImage (button);

    // Dot: 8 x 8 at (7 + 116, 39 / 2 - 4) in the notice colour.
    EXPECT_LE (ViewTest::colourDistance (dotted.getPixelAt (127, 19), GuiPalette::notice), 2);
    // Areas are x, y, width and height: this one spans x 120 to 145 and encloses the dot at 123 to
    // 130. In checks that a colour is absent, a larger distance is stricter, as it also rules out
    // similar shades.
    EXPECT_FALSE (ViewTest::areaContains (plain, { 120, 10, 26, 20 }, GuiPalette::notice, 40));
    EXPECT_FALSE (ViewTest::areaContains (dotted, { 135, 0, 11, 39 }, GuiPalette::notice, 40)) << "nothing right of the dot";
    // The long name reaches x = 131 without the dot and stops at 117 with it.
    EXPECT_TRUE (ViewTest::areaContains (plain, { 118, 0, 12, 39 }, GuiPalette::navButtonText, 60));
    // Only x 118 to 121, the gap between the shortened name and the dot's left edge at 123.
    EXPECT_FALSE (ViewTest::areaContains (dotted, { 118, 0, 4, 39 }, GuiPalette::navButtonText, 60));
    EXPECT_TRUE (ViewTest::areaContains (dotted, { 15, 0, 100, 39 }, GuiPalette::navButtonText, 8));
    EXPECT_FALSE (ViewTest::areaContains (dotted, { 0, 0, 14, 39 }, GuiPalette::navButtonText, 60)) << "name starts at x = 15";
}
