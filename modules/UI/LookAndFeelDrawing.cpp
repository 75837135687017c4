// Drawing of JUCE's controls and of the modal panels by the toolkit's look and feel.

#include "LookAndFeel.h"

#include "Drawing.h"
#include "IOSToggle.h"
#include "Icons.h"
#include "LookAndFeelShapes.h"
#include "TextEditorEx.h"

namespace Tazu
{

namespace
{
    // The result is capped at 1: saturation 0.9 times 1.3 would be 1.17 and becomes 1. A grey
    // stays grey whatever the factor, because its saturation is 0.
    juce::Colour multipliedSaturation (juce::Colour c, float factor)
    {
        return c.withSaturation (juce::jmin (1.0f, c.getSaturation() * factor));
    }

    // The true argument also counts focus held by a child, such as the label or editor inside a
    // combo box.
    bool hasFocusWithin (const juce::Component& c)
    {
        return c.hasKeyboardFocus (true);
    }

    // Lets a single component override a drawing value through its property set; the fallback
    // applies only while the property is not set.
    float property (const juce::Component& c, const juce::Identifier& name, float fallback)
    {
        return (float) c.getProperties().getWithDefault (name, fallback);
    }
} // namespace

void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    const bool active = isMouseOver || isMouseDown;
    // Without the property the thumb thickens under the mouse: in a bar 12 wide it is 4 wide when
    // idle and 8 when active. Setting "inset" fixes one value for both states and so removes that
    // change.
    const float inset = property (bar, "inset", active ? 2.0f : 4.0f);

    const auto background = bar.findColour (juce::ScrollBar::backgroundColourId);
    if (active && ! background.isTransparent())
    {
        g.setColour (background);
        g.fillRoundedRectangle ((float) x, (float) y, (float) width, (float) height, (float) (isVertical ? width : height) / 2.0f);
    }

    const auto thumb = isVertical ? juce::Rectangle<int> (x, thumbStart, width, thumbSize)
                                  : juce::Rectangle<int> (thumbStart, y, thumbSize, height);
    // A thumb as large as the bar means there is nothing to scroll, so none is drawn. The
    // background above may already have been painted by then.
    if (thumb == bar.getLocalBounds())
        return;

    const auto track = bar.findColour (juce::ScrollBar::trackColourId);
    // An idle thumb has the thumb colour, a hovered one is halfway to the track colour, and a
    // pressed or dragged one has the track colour itself.
    const auto colour = isMouseDown ? track
                                    : bar.findColour (juce::ScrollBar::thumbColourId)
                                          .interpolatedWith (track, isMouseOver ? 0.5f : 0.0f);

    // The inset is taken from both sides, so a bar 8 wide with the idle inset of 4 leaves nothing
    // to fill.
    const auto t = thumb.toFloat().reduced (inset);
    if (t.isEmpty())
        return;
    g.setColour (colour);
    g.fillRoundedRectangle (t, (isVertical ? t.getWidth() : t.getHeight()) / 2.0f);
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool isMouseOver, bool isButtonDown)
{
    const float radius = property (button, "radius", 2.0f);

    // Focus shows only as stronger colour: saturation is scaled by 1.3 with focus and by 0.9
    // without. A grey button therefore looks the same in both states.
    auto colour = multipliedSaturation (backgroundColour, hasFocusWithin (button) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // The pressed state is tested first because a pressed button is normally under the mouse as
    // well, and the stronger contrast has to win.
    if (isButtonDown)
        colour = colour.contrasting (0.2f);
    else if (isMouseOver)
        colour = colour.contrasting (0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), radius);
}

// Everything is placed from p, which runs from 0 (off) to 1 (on). The two unnamed flags are
// ignored, so hovering and pressing do not change the look.
void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    float p = button.getToggleState() ? 1.0f : 0.0f;
    // An IOSToggle supplies its own position, so its knob can be drawn part of the way across.
    // Other toggle buttons jump between 0 and 1 with their state.
    if (auto* toggle = dynamic_cast<IOSToggle*> (&button))
        p = toggle->position;

    const bool enabled = button.isEnabled();
    auto colour = [&] (int id)
    {
        const auto c = button.findColour (id, true);
        return enabled ? c : greyed (c);
    };
    // For fixed colours that do not come from findColour, so that they turn grey with the rest
    // when the button is disabled.
    auto grey = [&] (juce::Colour c)
    { return enabled ? c : greyed (c); };

    const auto b = button.getLocalBounds().toFloat();
    const float h = b.getHeight();
    const float tw = juce::jmax (0.0f, 1.66f * h);

    // Squaring p makes the track colour lag behind the knob: halfway across, at p = 0.5, only a
    // quarter of the on colour is mixed in.
    g.setColour (colour (IOSToggle::trackOffColourId).interpolatedWith (colour (juce::ToggleButton::tickColourId), p * p));
    g.fillRoundedRectangle (b.getX(), b.getY(), tw, h, h / 2.0f);

    const float knob = juce::jmax (0.0f, h - 6.0f);
    g.setColour (grey (juce::Colour (0xffd3d3d3).interpolatedWith (juce::Colours::white, p)));
    // The knob keeps 3 pixels from the track on all sides. With h = 20 the track is 33.2 wide and
    // the knob 14; its left edge goes from 3 to 16.2, so it ends at 30.2, again 3 from the end.
    g.fillEllipse (b.getX() + (tw - h) * p + 3.0f, b.getY() + 3.0f, knob, knob);

    const auto ring = colour (IOSToggle::knobRingOffColourId).interpolatedWith (colour (IOSToggle::knobRingOnColourId), p * p);
    if (! ring.isTransparent())
    {
        const float r = juce::jmax (0.0f, h - 4.0f);
        g.setColour (ring);
        // The 2 pixel stroke is centred 2 pixels inside the track, so it covers 1 to 3 pixels and
        // meets the knob's edge without overlapping it. The x offset must match the knob's, or the
        // two drift apart as p changes.
        g.drawEllipse (b.getX() + (tw - h) * p + 2.0f, b.getY() + 2.0f, r, r, 2.0f);
    }

    if (button.getButtonText().isNotEmpty())
    {
        g.setColour (colour (juce::ToggleButton::textColourId));
        g.setFont (getFont (juce::jmax (0.8f * h, 13.0f)));
        const int left = (int) b.getX() + juce::roundToInt (tw) + 10;
        // The text starts 10 pixels after the track. The inner minimum of 2 offsets the final - 2,
        // so the width never goes negative: a button 100 wide and 20 high leaves 100 - 33 - 10 - 2
        // = 55.
        g.drawFittedText (button.getButtonText(),
                          juce::Rectangle<int> (left, (int) b.getY(), juce::jmax (2, (int) b.getWidth() - juce::roundToInt (tw) - 10) - 2, (int) h),
                          juce::Justification::centredLeft,
                          10);
    }
}

void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (auto* ex = dynamic_cast<TextEditorEx*> (&editor))
    {
        // drawTextEditorOutline tests the same flag, so an editor whose owner draws the background
        // gets neither fill nor outline from here. This return also skips the alert window line
        // below.
        if (ex->ownerDrawsBackground)
            return;
        // The outline colour is transparent because the border is painted separately by
        // drawTextEditorOutline.
        fillAndOutline (g,
                        { 0.0f, 0.0f, (float) width, (float) height },
                        editor.findColour (juce::TextEditor::backgroundColourId),
                        ex->cornerSize,
                        ex->roundedCorners,
                        juce::Colours::transparentBlack,
                        1.0f);
    }
    else
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);
    }

    // Inside an alert window the editor has just a line along its bottom row;
    // drawTextEditorOutline returns early for the same parent, so no full border is added.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
    }
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (auto* ex = dynamic_cast<TextEditorEx*> (&editor); ex != nullptr && ex->ownerDrawsBackground)
        return;
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    const float bw = property (editor, "borderWidth", 1.0f);
    // A "borderWidth" of zero or less is the way to switch the border off for one editor.
    if (bw <= 0.0f)
        return;

    // A read-only editor can still take the focus, for example to copy text, but keeps the normal
    // outline because nothing can be typed.
    const bool focusedLook = hasFocusWithin (editor) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focusedLook ? juce::TextEditor::focusedOutlineColourId
                                                : juce::TextEditor::outlineColourId));
    // A stroke is centred on its path, so the path is moved in by half the width to keep the
    // border inside the component: a width of 3 puts the path at 1.5 and covers 0 to 3.
    g.drawRoundedRectangle (bw / 2.0f, bw / 2.0f, juce::jmax (0.0f, (float) width - bw), juce::jmax (0.0f, (float) height - bw), 5.0f, bw);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    auto colour = [&] (int id)
    {
        auto c = box.findColour (id, true);
        // Disabled takes precedence over focus, and both apply alike to background, outline and
        // arrow.
        if (! enabled)
            c = greyed (c);
        else if (hasFocusWithin (box))
            c = c.darker (0.2f);
        return c;
    };

    const auto background = colour (juce::ComboBox::backgroundColourId);
    const auto outline = colour (juce::ComboBox::outlineColourId);
    const auto arrow = colour (juce::ComboBox::arrowColourId);

    fillAndOutline (g, { 0.0f, 0.0f, (float) width, (float) height }, background, property (box, "radius", 3.0f), allCorners, outline, 1.0f);

    if ((bool) box.getProperties().getWithDefault ("drawArrow", true))
    {
        const float fa = getComboBoxFont (box).getAscent();
        auto chevron = Shapes::downChevron();
        // The arrow scales with the font: 512 path units become one ascent. Its offset of 1.66
        // ascents from the right must agree with positionComboBoxText. With an ascent of 12 and a
        // width of 100 it starts at about 80, where the label ends.
        chevron.applyTransform (juce::AffineTransform::scale (fa / 512.0f)
                                    .translated ((float) width - 1.66f * fa, ((float) height - fa) / 2.0f));
        g.setColour (arrow);
        g.fillPath (chevron);
    }
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto font = getComboBoxFont (box);
    auto bounds = box.getLocalBounds();

    // Same property and same 1.66 ascents as in drawComboBox, so the text stops before the arrow.
    // Without an arrow the label gets the full width.
    if ((bool) box.getProperties().getWithDefault ("drawArrow", true))
        bounds.setWidth (juce::jmax (0, bounds.getWidth() - juce::roundToInt (1.66f * font.getAscent())));

    label.setBounds (bounds);
    label.setFont (font);
}

void LookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
    {
        const auto c = box->findColour (juce::ComboBox::textColourId);
        // The box's colour is stored in the label at each paint, so the text follows the box when
        // it is enabled or disabled. This must come before the findColour calls below, which read
        // it back.
        label.setColour (juce::Label::textColourId, box->isEnabled() ? c : greyed (c));
    }

    // During editing the label's text editor shows the text; drawing it here too would show it
    // twice.
    if (! label.isBeingEdited())
    {
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);
        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        // The "altText" property changes only what is shown; the label's own text stays as it is.
        const auto alt = label.getProperties()["altText"].toString();
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // As many lines are allowed as fit whole, but at least one: an area 40 high with a font of
        // 15 gives 2.
        g.drawFittedText (alt.isNotEmpty() ? alt : label.getText(), area, label.getJustificationType(), juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

// Empty so that no frame is painted around resizable components; without this override the base
// class would draw one.
void LookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}

void LookAndFeel::drawTableHeaderColumn (juce::Graphics& g, juce::TableHeaderComponent& header, const juce::String& columnName, int, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags)
{
    const auto highlight = header.findColour (juce::TableHeaderComponent::highlightColourId);

    if (isMouseDown)
        g.fillAll (highlight);
    else if (isMouseOver)
        g.fillAll (highlight.withMultipliedAlpha (0.625f));

    juce::Rectangle<int> area (width, height);
    area.reduce (4, 0);

    if ((columnFlags & (juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards)) != 0)
    {
        juce::Path sortArrow;
        // The base lies on y = 0 from x = 0 to 1 and the tip at y = -1, which points up because y
        // grows downwards.
        sortArrow.addTriangle (0.0f, 0.0f, 0.5f, -1.0f, 1.0f, 0.0f);
        // Half a turn about the middle of the base moves the tip to y = 1 while x still spans 0 to
        // 1, so the placement below serves both directions.
        if ((columnFlags & juce::TableHeaderComponent::sortedBackwards) != 0)
            sortArrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, 0.5f, 0.0f));
        // Centres the arrow in the strip removed below. With a height of 20 it is 4 wide and runs
        // from 7 to 3 pixels before the right edge, in a strip of 10.
        sortArrow.applyTransform (juce::AffineTransform::scale (0.4f * (float) height / 2.0f)
                                      .translated ((float) area.getRight() - (float) height / 4.0f - 0.2f * (float) height / 2.0f,
                                                   (float) height / 2.0f));
        g.setColour (juce::Colour (0x99000000));
        g.fillPath (sortArrow);
        // Taken off before the title is drawn, so a long column name is fitted beside the arrow
        // and not under it.
        area.removeFromRight (height / 2);
    }

    g.setColour (header.findColour (juce::TableHeaderComponent::textColourId));
    g.setFont (getFont (0.5f * (float) height));
    g.drawFittedText (columnName, area, juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawModalBackground (juce::Graphics& g, Modal& modal, float cornerSize)
{
    drawModalPanel (g, modal, modal.backgroundColour, modal.headerColour, modal.outlineColour, cornerSize);
}

void LookAndFeel::drawModalButton (juce::Graphics& g, juce::Button& button, bool highlighted, bool down, const juce::String& iconSpec)
{
    // Null when the button has no Modal among its parents; the fixed background and the radius of
    // 6 then stand in.
    auto* modal = button.findParentComponentOfClass<Modal>();
    drawModalButtonFace (g,
                         button,
                         modal != nullptr ? modal->backgroundColour : juce::Colour (0xff202730),
                         modal != nullptr ? modal->getWrapper().cornerSize : 6.0f,
                         highlighted,
                         down,
                         iconSpec);
}

void LookAndFeel::drawModalPanel (juce::Graphics& g, juce::Component& panel, juce::Colour background, juce::Colour header, juce::Colour outline, float cornerSize)
{
    const auto b = panel.getLocalBounds().toFloat();
    g.setColour (background);
    g.fillRoundedRectangle (b, cornerSize);

    g.setColour (header);
    // The header band is always 100 high. Only its top corners are rounded, so it follows the
    // panel's shape above and ends in a straight edge below.
    g.fillPath (roundedRectangle ({ 0.0f, 0.0f, b.getWidth(), 100.0f }, cornerSize, topLeftCorner | topRightCorner));

    const auto titleColour = header.contrasting (0.66f);
    const auto titleFont = getPopupMenuFont().withHeight (35.0f);
    const auto title = panel.getName();
    const float tw = textWidth (titleFont, title);

    // Logo (26) and gap (10) take 36 pixels before the title, so the group starts 18 further left
    // than the title alone would. A panel 400 wide with a title of 100 gives x = 132: logo 132 to
    // 158, title 168 to 268, centred on 200.
    const float x = b.getX() - 18.0f + (b.getWidth() - tw) / 2.0f;
    g.setColour (titleColour);
    // A top of 37 centres the 26 pixel logo in the band of 100.
    g.fillPath (getIconPath (InlineIcons::modalLogo(), { x, 37.0f, 26.0f, 26.0f }));

    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<float> (x + 36.0f, b.getY(), b.getWidth(), 100.0f), juce::Justification::centredLeft, false);

    // Drawn last, because the header fill would otherwise cover the upper part of the outline.
    g.setColour (outline);
    g.drawRoundedRectangle (b, cornerSize, 1.0f);
}

void LookAndFeel::drawModalButtonFace (juce::Graphics& g, juce::Button& button, juce::Colour modalBackground, float cornerSize, bool isMouseOver, bool, const juce::String& iconSpec)
{
    const bool isDefault = button.getProperties().getWithDefault ("defaultButton", false);
    const bool enabled = button.isEnabled();
    const auto b = button.getLocalBounds().toFloat();
    const float h = b.getHeight();

    // A disabled default button loses its accent and takes the panel's tone like the others, only
    // less bright. The unnamed pressed flag is ignored, so pressing adds nothing to the hover
    // look.
    auto fill = (enabled && isDefault) ? juce::Colour (0xfffc8152) : modalBackground.brighter (enabled ? 0.2f : 0.1f);
    if (isMouseOver && enabled)
        fill = fill.contrasting (0.1f);

    g.setColour (fill);
    g.fillRoundedRectangle (0.0f, 0.0f, b.getWidth(), b.getHeight(), cornerSize);

    if (button.hasKeyboardFocus (false))
    {
        g.setColour (fill.contrasting (0.5f));
        // Inset by 1 so that the 2 pixel ring stays within the button.
        g.drawRoundedRectangle (1.0f, 1.0f, b.getWidth() - 2.0f, b.getHeight() - 2.0f, cornerSize, 2.0f);
    }

    const auto font = getFontSlot (0);
    // The icon takes half the height as its column but is drawn in 0.7 of it; the rest is the gap
    // to the text. With h = 40 the column is 20, the icon 14 and the gap 6.
    const float iconW = iconSpec.isNotEmpty() ? h / 2.0f : 0.0f;
    const float contentW = textWidth (font, button.getButtonText()) + iconW;
    const auto textColour = juce::Colour (0xff121214).withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    const float x = b.getX() + (b.getWidth() - contentW) / 2.0f;

    g.setColour (textColour);
    if (iconSpec.isNotEmpty())
        g.fillPath (getIconPath (iconSpec, { x, b.getY(), juce::jmax (0.0f, 0.7f * iconW), juce::jmax (0.0f, h) }));

    g.setFont (font);
    // The box spans icon and text together, so right justification puts the text after the icon.
    // In a button 200 wide and 40 high with a text of 60, x is 60: icon 60 to 74, text 80 to 140.
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (x, b.getY(), juce::jmax (0.0f, contentW), juce::jmax (0.0f, h)),
                juce::Justification::centredRight,
                false);
}

} // namespace Tazu
