/*
 * Sets the application's colours and draws its window frame, title bar, buttons, switches,
 * progress bars and modal panels. The constructor copies one colour table into the JUCE colour
 * ids, but the drawing methods take most colours straight from GuiPalette, so changing an id
 * leaves a switch or progress bar as it was. Window buttons are created in one method and placed
 * in another; local helpers build their shapes in unit coordinates, and the button scales them
 * when it paints. The frame is painted in bands that continue the title bar, sidebar and content
 * colours out to the window's edge.
 */
#include "GUI_LookAndFeel.h"

#include "GuiPalette.h"
#include "OS_DocumentWindowButton.h"

#include <IOSToggle.h>
#include <Icons.h>
#include <PathButton.h>

namespace
{
float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

/** The unit-square shapes of the window buttons, stroked. */
juce::Path strokedPath (const juce::Path& lines, float thickness)
{
    juce::Path result;
    // Turns the lines into a fillable outline, because the window button fills its shape. The
    // thickness is a fraction of the unit square and scales with it.
    juce::PathStrokeType (thickness).createStrokedPath (result, lines);
    return result;
}

juce::Path minimiseShape()
{
    juce::Path line;
    line.startNewSubPath (0.0f, 0.5f);
    line.lineTo (1.0f, 0.5f);
    return strokedPath (line, 0.12f);
}

juce::Path maximiseShape()
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    return strokedPath (square, 0.12f);
}

// The front square plus the visible edges of one behind it, offset by 0.3. The outline spans 1.3 +
// 0.156 = 1.456 units against 1.12 for maximiseShape; scaled to the same size, 0.156 / 1.456 and
// 0.12 / 1.12 both give about 0.107, so the two icons have equal line weight.
juce::Path restoreShape()
{
    juce::Path lines;
    lines.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    lines.startNewSubPath (0.3f, 0.0f);
    lines.lineTo (0.3f, -0.3f);
    lines.lineTo (1.3f, -0.3f);
    lines.lineTo (1.3f, 0.7f);
    lines.lineTo (1.0f, 0.7f);
    return strokedPath (lines, 0.156f);
}

juce::Path closeShape()
{
    juce::Path lines;
    lines.startNewSubPath (0.0f, 0.0f);
    lines.lineTo (1.0f, 1.0f);
    lines.startNewSubPath (1.0f, 0.0f);
    lines.lineTo (0.0f, 1.0f);
    return strokedPath (lines, 0.12f);
}
} // namespace

// The on and off ids of text buttons share their colours, so toggling one changes nothing through
// these ids.
std::vector<std::pair<int, juce::Colour>> GUI_LookAndFeel::applicationColours()
{
    using P = GuiPalette;
    return {
        { juce::ResizableWindow::backgroundColourId, P::windowBackground },
        { juce::TextButton::buttonColourId, P::textButton },
        { juce::TextButton::buttonOnColourId, P::textButton },
        { juce::TextButton::textColourOffId, P::primaryText },
        { juce::TextButton::textColourOnId, P::primaryText },
        { juce::Label::textColourId, P::primaryText },
        { Tazu::PathButton::iconColourId, P::iconButtonIcon },
        { Tazu::PathButton::backgroundColourId, juce::Colours::transparentBlack },
        { Tazu::PathButton::iconOverColourId, P::iconButtonIconOver },
        { Tazu::PathButton::backgroundOverColourId, juce::Colours::transparentBlack },
        { Tazu::PathButton::iconOnColourId, P::iconButtonIconOn },
        { Tazu::PathButton::iconOnOverColourId, P::iconButtonIconOn.darker (0.4f) },
        { Tazu::PathButton::backgroundOnColourId, P::iconButtonBackgroundOn },
        { Tazu::PathButton::backgroundOnOverColourId, P::iconButtonBackgroundOn.brighter (0.4f) },
        { juce::ToggleButton::tickColourId, P::tick },
        { Tazu::IOSToggle::knobRingOnColourId, juce::Colours::transparentBlack },
        { Tazu::IOSToggle::knobRingOffColourId, juce::Colours::transparentBlack },
        { juce::ScrollBar::thumbColourId, P::scrollBarThumb },
        { juce::ScrollBar::trackColourId, P::scrollBarThumb.brighter (0.4f) },
        { juce::ScrollBar::backgroundColourId, P::scrollBarBackground },
        { juce::PopupMenu::backgroundColourId, P::contentBackground },
        { juce::PopupMenu::textColourId, P::primaryText },
        { juce::PopupMenu::highlightedBackgroundColourId, P::contentBackground.interpolatedWith (P::primaryText, 0.2f) },
        { juce::PopupMenu::highlightedTextColourId, P::primaryText },
    };
}

GUI_LookAndFeel::GUI_LookAndFeel()
{
    // The base constructor has already run, so these entries replace what it set for the same ids.
    for (const auto& [id, colour] : applicationColours())
        setColour (id, colour);
}

GUI_LookAndFeel::~GUI_LookAndFeel() = default;

juce::Font GUI_LookAndFeel::getFont (int weight, float height)
{
    // The qualified call reaches the base version; an unqualified one would recurse. Callers pass
    // unscaled heights (14 becomes about 15.44 here), since a height that is already scaled would
    // be enlarged twice.
    return Tazu::LookAndFeel::getFont (weight, height * fontHeightScale);
}

bool GUI_LookAndFeel::controlsWantKeyboardFocus() const
{
    return true;
}

//==============================================================================
void GUI_LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOver, bool isButtonDown)
{
    const auto b = button.getLocalBounds().toFloat();
    // Under the mouse or while pressed, a half-alpha layer goes beneath the normal one, which
    // makes a translucent colour denser: at alpha 0.4 the layers of 0.2 and 0.4 combine to about
    // 0.52.
    if (isMouseOver || isButtonDown)
    {
        g.setColour (backgroundColour.withMultipliedAlpha (0.5f));
        g.fillRoundedRectangle (b, cornerSize);
    }
    g.setColour (backgroundColour);
    g.fillRoundedRectangle (b, cornerSize);
}

juce::Font GUI_LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The button height is ignored, so the text keeps its size on taller buttons.
    return getFont (500, 13.0f);
}

void GUI_LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // p is the knob's travel from 0 (off) to 1 (on). A plain toggle button jumps between the ends,
    // while an IOSToggle supplies its own position and can be drawn part way.
    float p = button.getToggleState() ? 1.0f : 0.0f;
    if (auto* toggle = dynamic_cast<Tazu::IOSToggle*> (&button))
        p = toggle->position;

    const bool enabled = button.isEnabled();
    auto shown = [enabled] (juce::Colour c)
    { return enabled ? c : c.withMultipliedBrightness (0.375f); };

    const auto b = button.getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();
    // Right-aligns the 34-pixel track, or centres it if the button is narrower. Width 100 gives x
    // = 66 and an end at 100; width 20 gives x = -7, so the track overhangs by 7 on both sides.
    const float x = b.getX() + w - 17.0f - juce::jmin (w, 34.0f) / 2.0f;
    const float y = b.getY() + h / 2.0f - 8.5f;

    g.setColour (shown (GuiPalette::toggleTrack));
    g.fillRoundedRectangle (x, y, 34.0f, 17.0f, 8.5f);

    // The inner blend is the off colour; p then moves it towards the progress colour in step with
    // the knob.
    const auto knob = GuiPalette::sidebarBackground.interpolatedWith (GuiPalette::primaryText, 0.6f).interpolatedWith (GuiPalette::progressFill, p);
    g.setColour (shown (knob));
    // The 13-pixel knob keeps a 2-pixel margin at both ends: it starts at x + 2 when off and ends
    // at x + 32 when on.
    g.fillEllipse (x + 2.0f + 17.0f * p, y + 2.0f, 13.0f, 13.0f);

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (shown (GuiPalette::primaryText));
        g.setFont (getFont (500, 13.6f));
        // The 46 pixels kept free are the track and a 12-pixel gap. The jmax stops the text width
        // from going negative on a narrow button.
        g.drawFittedText (button.getButtonText(),
                          juce::Rectangle<float> (b.getX(), b.getY(), juce::jmax (w, 46.0f) - 46.0f, h).toNearestInt(),
                          juce::Justification::centredLeft,
                          10);
    }
}

//==============================================================================
void GUI_LookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}

void GUI_LookAndFeel::drawResizableFrame (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border)
{
    // Leaves just the ring between the window's edge and its border, so the bands below cannot
    // paint over the content. With no border the ring is empty.
    juce::RectangleList<int> frame (juce::Rectangle<int> (0, 0, w, h));
    frame.subtract (border.subtractedFrom (juce::Rectangle<int> (0, 0, w, h)));

    const int titleBottom = border.getTop() + titleBarHeight;
    const int sidebarEdge = border.getLeft() + sidebarWidth;

    auto fillPart = [&] (juce::Rectangle<int> area, juce::Colour colour)
    {
        // Clipping changes the list, so each band works on its own copy of the ring.
        auto part = frame;
        part.clipTo (area);
        g.setColour (colour);
        g.fillRectList (part);
    };

    fillPart ({ 0, 0, w, titleBottom }, GuiPalette::titleBarBackground);
    fillPart ({ 0, titleBottom, sidebarEdge, juce::jmax (0, h - titleBottom) }, GuiPalette::sidebarBackground);
    fillPart ({ sidebarEdge, titleBottom, juce::jmax (0, w - sidebarEdge), juce::jmax (0, h - titleBottom) }, GuiPalette::contentBackground);
}

//==============================================================================
void GUI_LookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft)
{
    // The prefix test is case-sensitive. Other windows get the stock JUCE title bar, called
    // directly on LookAndFeel_V4 and so bypassing the toolkit class in between.
    if (! window.getName().startsWith (applicationWindowPrefix))
    {
        juce::LookAndFeel_V4::drawDocumentWindowTitleBar (window, g, w, h, titleSpaceX, titleSpaceW, icon, drawTitleTextOnLeft);
        return;
    }

    g.setColour (GuiPalette::titleBarBackground);
    g.fillRect (0, 0, w, h);

    g.setFont (getFont (500, 14.0f));
    g.setColour (GuiPalette::titleBarText);
    // Centred over the full bar, not within the space that titleSpaceX and titleSpaceW describe.
    g.drawText (window.getName(), 0, 0, w, h, juce::Justification::centred, false);
}

// The window that asks for the button takes ownership of it. JUCE toggles the maximise button
// while the window is full screen, so it alone needs a different second shape; an unknown type
// yields null.
juce::Button* GUI_LookAndFeel::createDocumentWindowButton (int buttonType)
{
    switch (buttonType)
    {
        case juce::DocumentWindow::minimiseButton:
            return new OS_DocumentWindowButton ("minimise", GuiPalette::windowButtonHover, minimiseShape(), minimiseShape());
        case juce::DocumentWindow::maximiseButton:
            return new OS_DocumentWindowButton ("maximise", GuiPalette::windowButtonHover, maximiseShape(), restoreShape());
        case juce::DocumentWindow::closeButton:
            return new OS_DocumentWindowButton ("close", GuiPalette::closeButtonHover, closeShape(), closeShape());
        default:
            return nullptr;
    }
}

void GUI_LookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow& window, int titleBarX, int titleBarY, int titleBarW, int, juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton, bool positionTitleBarButtonsOnLeft)
{
    const auto border = window.getBorderThickness();
    // Title bar coordinates start inside the border; subtracting it puts the buttons flush with
    // the window's top edge.
    const int y = titleBarY - border.getTop();

    auto place = [&] (std::initializer_list<juce::Button*> buttons, int x, int step)
    {
        for (auto* button : buttons)
        {
            // Skipped before x advances, so a missing button leaves no gap in the row.
            if (button == nullptr)
                continue;
            button->setBounds (x, y, windowButtonWidth, windowButtonHeight);
            x += step;
        }
    };

    // Both layouts start with close at the outer edge and work inwards. On the right, with
    // titleBarX 4, width 708 and a border of 4, the edge is 716: close goes to 672, maximise to
    // 628 and minimise to 584.
    if (positionTitleBarButtonsOnLeft)
        place ({ closeButton, minimiseButton, maximiseButton }, titleBarX - border.getLeft(), windowButtonWidth);
    else
        place ({ closeButton, maximiseButton, minimiseButton }, titleBarX + titleBarW + border.getRight() - windowButtonWidth, -windowButtonWidth);
}

//==============================================================================
void GUI_LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar&, int width, int height, double progress, const juce::String& textToShow)
{
    const auto w = (float) width, h = (float) height;
    g.setColour (GuiPalette::sidebarBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerSize);

    // A negative progress (indeterminate) leaves the bar empty.
    const float filled = juce::jmax (0.0f, (float) (w * progress));
    // At width 200, progress 0.25 fills 50 pixels; progress above 1 is cut to the full width.
    if (filled > 0.0f)
    {
        g.setColour (GuiPalette::progressFill);
        g.fillRoundedRectangle (0.0f, 0.0f, juce::jmin (filled, w), h, cornerSize);
    }

    g.setFont (getFont (500, 14.0f));
    g.setColour (GuiPalette::progressText);
    g.drawText (textToShow, 0, 0, width, height, juce::Justification::centred, false);
}

bool GUI_LookAndFeel::isProgressBarOpaque (juce::ProgressBar&)
{
    return false; // rounded corners
}

//==============================================================================
void GUI_LookAndFeel::drawModalBackground (juce::Graphics& g, Tazu::Modal& modal, float corner)
{
    const auto b = modal.getLocalBounds().toFloat();
    // The second point lies on the diagonal, so the glow's radius is 331.5 times the square root
    // of 2, about 469 pixels, whatever the panel's size.
    g.setGradientFill (juce::ColourGradient (GuiPalette::backgroundGlow, b.getX(), b.getY(), GuiPalette::contentBackground, b.getX() + 331.5f, b.getY() + 331.5f, true));
    g.fillRoundedRectangle (b, corner);

    g.setColour (GuiPalette::modalTitle);
    // withHeight sets the final height, so fontHeightScale is not applied to these 35 units.
    g.setFont (getPopupMenuFont().withHeight (35.0f));
    g.drawText (modal.getName(), juce::Rectangle<float> (b.getX(), b.getY(), b.getWidth(), 100.0f), juce::Justification::centred, false);
}

void GUI_LookAndFeel::drawModalButton (juce::Graphics& g, juce::Button& button, bool isMouseOver, bool, const juce::String& iconSpec)
{
    // Null when the button is not inside a modal; the focus ring then uses a corner of 6.
    auto* modal = button.findParentComponentOfClass<Tazu::Modal>();
    const bool isDefault = button.getProperties().getWithDefault ("defaultButton", false);
    const bool enabled = button.isEnabled();
    const auto b = button.getLocalBounds().toFloat();
    const float w = b.getWidth(), h = b.getHeight();

    auto fill = isDefault ? GuiPalette::modalDefaultButton : GuiPalette::modalButton;
    if (isMouseOver && enabled)
        fill = fill.contrasting (0.1f);
    const auto shownFill = enabled ? fill : greyed (fill);

    g.setColour (shownFill);
    g.fillRoundedRectangle (b, cornerSize);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (fill.contrasting (0.5f));
        // Inset by 1 because the 2-pixel stroke is centred on its path and would otherwise be
        // clipped at the edge.
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, modal != nullptr ? modal->getWrapper().cornerSize : 6.0f, 2.0f);
    }

    // The button may have a different look and feel from this one. Measuring and drawing use the
    // same font, which keeps the text centred.
    auto* lookAndFeel = dynamic_cast<Tazu::LookAndFeel*> (&button.getLookAndFeel());
    const auto font = lookAndFeel != nullptr ? lookAndFeel->getFont (400, 0.5f * h) : getFont (400, 0.5f * h);
    // Space for the icon including its gap: at height 40 it is 20, of which the icon's area takes
    // 14 and the remaining 6 separate it from the text.
    const float iconW = iconSpec.isNotEmpty() ? 0.5f * h : 0.0f;
    const float contentW = textWidth (font, button.getButtonText()) + iconW;

    const auto text = isDefault ? GuiPalette::modalDefaultButtonText : GuiPalette::primaryText;
    g.setColour (enabled ? text : greyed (text));

    // Centres icon and text as one group. With width 200, iconW 20 and text 60 wide, x is 60; the
    // text is right-aligned in the 80-pixel group and starts at 80, clear of the icon.
    const float x = b.getX() + (w - contentW) / 2.0f;
    if (iconSpec.isNotEmpty())
        g.fillPath (Tazu::getIconPath (iconSpec, { x, b.getY(), juce::jmax (0.0f, 0.7f * iconW), juce::jmax (0.0f, h) }));

    g.setFont (font);
    g.drawText (button.getButtonText(), juce::Rectangle<float> (x, b.getY(), juce::jmax (0.0f, contentW), juce::jmax (0.0f, h)), juce::Justification::centredRight, false);
}
