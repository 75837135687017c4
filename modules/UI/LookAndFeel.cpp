/*
 * Supplies the fonts and colours that JUCE components ask for while they are drawn. The
 * constructor loads the embedded Inter faces into maps keyed by weight, then registers the colour
 * table. After that, getFont() sizes fonts from those maps for buttons, combo boxes, menus and
 * slider labels, while getTypefaceForFont() turns fonts that name a family into one of the loaded
 * faces. Because getFont() can add map entries, calls on one object must not overlap.
 */
#include "LookAndFeel.h"

#include "FocusHighlighter.h"
#include "FocusedCaret.h"
#include "FontFileTypeface.h"
#include "IOSToggle.h"
#include "PathButton.h"

#include <BinaryData.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace Tazu
{

namespace
{
    // One face to load: the resource it comes from, the weight that serves as its key in the maps,
    // and the correction getFont() applies to it.
    struct EmbeddedTypeface
    {
        const char* resourceName;
        int weight;
        LookAndFeel::FontScaling scaling;
    };

    // Inter is drawn slightly larger and tighter than JUCE measures it.
    const EmbeddedTypeface embeddedTypefaces[] = {
        { "InterLight_otf", 300, { 1.10315f, 1.0f, -0.02f } },
        { "InterRegular_otf", 400, { 1.10315f, 1.0f, -0.02f } },
        { "InterMedium_otf", 500, { 1.10315f, 1.0f, -0.02f } },
        { "InterSemiBold_otf", 600, { 1.10315f, 1.0f, -0.02f } },
        { "InterBold_otf", 700, { 1.10315f, 1.0f, -0.02f } },
    };

    const juce::Colour baseColour (0xff212a30);
    const juce::Colour whiteSmoke (0xfff5f5f5);
    const juce::Colour aliceBlue (0xfff0f8ff);

    // Turns a style name into a weight key. Spaces and hyphens are dropped first, so "Semi Bold"
    // and "Semi-Bold" both give 600, and prefix matching lets "Bold Italic" give 700. The bold
    // flag counts only when no prefix matches.
    int weightForStyle (const juce::String& style, bool bold)
    {
        const auto s = style.removeCharacters (" -").toLowerCase();
        if (s.startsWith ("semibold"))
            return 600;
        if (s.startsWith ("bold"))
            return 700;
        if (s.startsWith ("medium"))
            return 500;
        if (s.startsWith ("light"))
            return 300;
        if (s.startsWith ("regular") || s.startsWith ("italic"))
            return 400;
        return bold ? 700 : 400;
    }
} // namespace

LookAndFeel::LookAndFeel()
    : LookAndFeel ([] (const char* name, int& size)
                   { return BinaryData::getNamedResource (name, size); })
{
}

LookAndFeel::LookAndFeel (ResourceLookup lookup)
{
    // This is a process-wide JUCE setting, not one of this object: a minimum of 1.0 stops fitted
    // text from being squeezed horizontally by default, wherever it is drawn.
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);
    loadTypefaces (lookup);
    installColours();
}

LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::loadTypefaces (const ResourceLookup& lookup)
{
    for (const auto& row : embeddedTypefaces)
    {
        int size = 0;
        // A null lookup is allowed and counts as a resource that was not found; size then stays 0.
        const char* data = lookup != nullptr ? lookup (row.resourceName, size) : nullptr;

        if (data != nullptr && size >= 1)
        {
            // The embedded bytes stay in memory as long as the program runs, hence true. The block
            // in the other branch dies at the end of its scope, so it passes false.
            addTypeface (row.weight, data, (size_t) size, true);
        }
        else
        {
            const auto block = emptyMemoryBlockForName (row.resourceName);
            if (! block.isEmpty())
                addTypeface (row.weight, block.getData(), block.getSize(), false);
        }

        // Stored even when no face was loaded, so a fallback font for this weight gets the same
        // size correction.
        fontScalingByWeight[row.weight] = row.scaling;
    }
}

void LookAndFeel::addTypeface (int weight, const void* data, size_t size, bool bytesLiveForTheProcess)
{
    // Read without the system's font list, which the embedded faces never need.
    auto typeface = createTypefaceFromFontData (data, size, bytesLiveForTheProcess);
    // A face that cannot be read leaves both maps without this weight, so a stored typeface is
    // never null and lookups can fall back to another one.
    if (typeface == nullptr)
        return;

    typefacesByWeight[weight] = typeface;
    fontsByWeight[weight] = juce::Font (typeface);
}

// Yields an empty block for every name, so loadTypefaces() adds no face for a resource that was
// not found.
juce::MemoryBlock LookAndFeel::emptyMemoryBlockForName (const juce::String&)
{
    return {};
}

void LookAndFeel::installColours()
{
    using namespace juce;

    const std::pair<int, Colour> table[] = {
        { ResizableWindow::backgroundColourId, baseColour },
        { ComboBox::backgroundColourId, baseColour },
        { ComboBox::buttonColourId, baseColour },
        { ComboBox::outlineColourId, Colours::black },
        { ComboBox::textColourId, whiteSmoke },
        { ComboBox::arrowColourId, whiteSmoke },
        { TextButton::buttonColourId, whiteSmoke.withAlpha (0.5f) },
        { TextButton::buttonOnColourId, whiteSmoke.withAlpha (0.75f) },
        { TextButton::textColourOffId, baseColour },
        { TextButton::textColourOnId, baseColour },
        { TextEditor::textColourId, Colour (0xff94aac2) },
        { TextEditor::backgroundColourId, Colour (0xff29333f) },
        { TextEditor::highlightColourId, Colour (0xff94aac2) },
        { TextEditor::highlightedTextColourId, Colour (0xff29333f) },
        { TextEditor::outlineColourId, Colour (0xff94aac2).withMultipliedAlpha (0.1f) },
        { TextEditor::focusedOutlineColourId, Colour (0xff94aac2).withMultipliedAlpha (0.5f) },
        { FocusHighlighter::ringColourId, Colours::cornflowerblue },
        { FocusHighlighter::innerRingColourId, Colours::transparentBlack },
        { FocusHighlighter::outerRingColourId, Colours::transparentBlack },
        { Label::textColourId, whiteSmoke },
        { ScrollBar::backgroundColourId, Colours::black },
        { ScrollBar::thumbColourId, Colours::white.interpolatedWith (Colours::black, 0.8f) },
        { ScrollBar::trackColourId, Colours::white.interpolatedWith (Colours::black, 0.5f) },
        { BubbleComponent::backgroundColourId, baseColour },
        { BubbleComponent::outlineColourId, Colour (0, 0, 0) },
        { TooltipWindow::backgroundColourId, baseColour },
        { TooltipWindow::textColourId, whiteSmoke },
        { TooltipWindow::outlineColourId, Colours::black.withAlpha (0.1f) },
        { PopupMenu::backgroundColourId, baseColour },
        { PopupMenu::textColourId, aliceBlue },
        { PopupMenu::highlightedBackgroundColourId, baseColour.interpolatedWith (aliceBlue, 0.2f) },
        { PopupMenu::highlightedTextColourId, aliceBlue },
        { PathButton::iconColourId, whiteSmoke.withAlpha (0.5f) },
        { PathButton::iconOverColourId, whiteSmoke },
        { PathButton::backgroundColourId, Colours::transparentBlack },
        { PathButton::backgroundOverColourId, Colours::transparentBlack },
        { PathButton::iconOnColourId, whiteSmoke.withAlpha (0.5f) },
        { PathButton::iconOnOverColourId, whiteSmoke },
        { PathButton::backgroundOnColourId, Colours::transparentBlack },
        { PathButton::backgroundOnOverColourId, Colours::transparentBlack },
        { IOSToggle::trackOffColourId, Colours::black.withAlpha (0.8f) },
        { IOSToggle::knobRingOnColourId, Colours::transparentBlack },
        { IOSToggle::knobRingOffColourId, Colours::transparentBlack },
        { CodeEditorComponent::backgroundColourId, baseColour },
        { CodeEditorComponent::highlightColourId, Colours::cornflowerblue },
        { CodeEditorComponent::defaultTextColourId, Colours::white },
        { CodeEditorComponent::lineNumberBackgroundId, baseColour },
        { CodeEditorComponent::lineNumberTextId, Colours::cornflowerblue },
    };

    // Colours go in by id in table order, so an id listed twice would end up with its later
    // colour.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

juce::Font LookAndFeel::getFont (float height)
{
    return getFont (500, height);
}

// Gives a font of this weight whose height is corrected for the face: with a height scale of
// 1.10315, a request for 16 yields about 17.65. A weight that was not loaded starts from JUCE's
// default font.
juce::Font LookAndFeel::getFont (int weight, float height)
{
    // Indexing adds a default scaling entry when the weight is unknown, which is one reason this
    // method cannot be const.
    const auto scaling = fontScalingByWeight[weight];

    auto found = fontsByWeight.find (weight);
    const bool fromDefault = found == fontsByWeight.end();
    const juce::Font base = fromDefault ? juce::Font (14.0f) : found->second;

    // Each call sets an absolute value instead of multiplying the old one, so starting from an
    // already scaled font does not scale it twice.
    auto result = base.withHeight (height * scaling.heightScale)
                      .withHorizontalScale (scaling.horizontalScale)
                      .withExtraKerningFactor (scaling.extraKerning);

    // Keeps the fallback for the next request of this weight. Its stored height does not matter,
    // since it is replaced on each call.
    if (fromDefault)
        fontsByWeight[weight] = result;

    return result;
}

bool LookAndFeel::controlsWantKeyboardFocus() const
{
    return false;
}

// A missing weight is served by the 400 face, so bold text may come out regular. Null means that
// face is missing too, and callers must check for it.
juce::Typeface::Ptr LookAndFeel::getTypefaceForWeight (int weight) const
{
    if (auto found = typefacesByWeight.find (weight); found != typefacesByWeight.end())
        return found->second;
    if (auto regular = typefacesByWeight.find (400); regular != typefacesByWeight.end())
        return regular->second;
    return nullptr;
}

// Placeholder names for the default font lead to the 400 or 700 face; other names are compared
// with the loaded families, and the rest go to JUCE.
juce::Typeface::Ptr LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto name = font.getTypefaceName();

    if (name == juce::Font::getDefaultSansSerifFontName() || name == juce::Font::getDefaultStyle())
    {
        // Without the embedded Regular face the system's default face draws the text.
        if (auto typeface = getTypefaceForWeight (font.isBold() ? 700 : 400))
            return typeface;
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }

    // Typefaces made from memory are not known to the system's font list, so a font
    // that names the embedded family by name and style is served from the embedded faces.
    for (const auto& [weight, typeface] : typefacesByWeight)
    {
        if (typeface != nullptr && typeface->getName() == name)
        {
            // The name match only proves that the family is embedded, and may have hit any weight
            // of it. The style picks the real face, for example 600 for "SemiBold"; if that one is
            // absent, the matched face is used.
            if (auto face = typefacesByWeight.find (weightForStyle (font.getTypefaceStyle(), font.isBold()));
                face != typefacesByWeight.end() && face->second != nullptr)
                return face->second;
            return typeface;
        }
    }

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font LookAndFeel::getFontSlot (int index) const
{
    jassert (index == 0 || index == 1);
    // Asserts in debug builds only; otherwise an index outside the range is clamped, so 5 reads
    // slot 1 and -1 reads slot 0.
    return fontSlots[(size_t) juce::jlimit (0, 1, index)];
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 20 pixels high asks for 12; from 27 pixels on, the limit of 16 applies. getFont()
    // scales the result afterwards.
    return getFont (juce::jmin (0.6f * (float) buttonHeight, 16.0f));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // A box 14 pixels high asks for 11.9, and from 15 pixels on the limit of 12.5 holds.
    return getFont (juce::jmin (0.85f * (float) box.getHeight(), 12.5f));
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return getFont (500, 14.0f);
}

juce::Font LookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return getFontSlot (1);
}

juce::CaretComponent* LookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the new caret.
    return new FocusedCaret (keyFocusOwner);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Only the font changes: the label keeps the height JUCE chose, which getFont() then scales,
    // and takes weight 500.
    label->setFont (getFont (label->getFont().getHeight()));
    return label;
}

juce::Colour LookAndFeel::greyed (juce::Colour c)
{
    // Removing saturation keeps the strongest channel as the grey level, which is then darkened;
    // alpha is untouched. Cornflower blue, whose strongest channel is 237, becomes a grey of about
    // 89.
    return c.withSaturation (0.0f).withMultipliedBrightness (0.375f);
}

} // namespace Tazu
