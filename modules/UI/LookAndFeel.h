#pragma once

#include "Modal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <unordered_map>

namespace Tazu
{

/** The toolkit's dark look and feel: palette, the embedded Inter typeface in five
    weights, fonts by weight and height, and the drawing of JUCE's widgets, popup
    menus, tooltips and bubbles. Message thread only.

    Derived look and feels that override one getFont overload should bring the
    other into scope (using Tazu::LookAndFeel::getFont). JUCE resolves default fonts
    through the default look and feel and caches the result: after making one the
    default, call juce::Typeface::clearTypefaceCache().

    The modal panels are drawn through Modal::LookAndFeelMethods, which the toolkit's
    defaults implement with drawModalPanel and drawModalButtonFace. */
class LookAndFeel : public juce::LookAndFeel_V4,
                    public Modal::LookAndFeelMethods
{
public:
    struct FontScaling
    {
        float heightScale = 1.0f;
        float horizontalScale = 1.0f;
        float extraKerning = 0.0f;
    };

    /** Finds an embedded resource by name (BinaryData::getNamedResource by default); the
        bytes it returns stay valid as long as the process runs, as embedded ones do. */
    using ResourceLookup = std::function<const char*(const char* name, int& size)>;

    LookAndFeel();
    explicit LookAndFeel (ResourceLookup lookup);
    ~LookAndFeel() override;

    /** The font of weight 500 at that height. */
    virtual juce::Font getFont (float height);
    /** The font of a weight (300, 400, 500, 600, 700) at a height. */
    virtual juce::Font getFont (int weight, float height);
    /** Whether icon buttons, switches and text fields of the toolkit take keyboard focus. */
    virtual bool controlsWantKeyboardFocus() const;

    juce::Typeface::Ptr getTypefaceForWeight (int weight) const;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    /** Slot 0: modal buttons; slot 1: tooltips and slider pop-ups. */
    juce::Font getFontSlot (int index) const;

    /** Opacity of a disabled icon button. */
    float disabledAlpha = 0.5f;

    // Fonts
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Controls
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** A FocusedCaret: it blinks only while its editor has the focus. */
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName, int columnId, int width, int height, bool isMouseOver, bool isMouseDown, int columnFlags) override;

    // Bubbles, popup menus, slider pop-ups and tooltips
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;
    int getMenuWindowFlags() override;
    void preparePopupMenuWindow (juce::Component& window) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&) override;
    void drawPopupMenuColumnSeparatorWithOptions (juce::Graphics&, const juce::Rectangle<int>& bounds, const juce::PopupMenu::Options&) override;
    int getPopupMenuColumnSeparatorWidthWithOptions (const juce::PopupMenu::Options&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** The tooltip text laid out as it is drawn (lines starting with "#" dimmed). */
    juce::TextLayout layoutTooltipText (const juce::String& text) const;

    // Modal panels
    void drawModalBackground (juce::Graphics&, Modal&, float cornerSize) override;
    void drawModalButton (juce::Graphics&, juce::Button&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown, const juce::String& iconSpec) override;

    /** The toolkit's modal panel: body, header band, logo and title centred as a
        group, outline. The title is the panel's component name. */
    void drawModalPanel (juce::Graphics&, juce::Component& panel, juce::Colour background, juce::Colour header, juce::Colour outline, float cornerSize);
    /** A footer or form button of a modal panel whose background is modalBackground. */
    void drawModalButtonFace (juce::Graphics&, juce::Button&, juce::Colour modalBackground, float cornerSize, bool isMouseOver, bool isButtonDown, const juce::String& iconSpec);

    /** The fallback source of a font file that is not embedded: always empty. */
    static juce::MemoryBlock emptyMemoryBlockForName (const juce::String& resourceName);

    /** The disabled look of a colour: same hue and alpha, saturation 0, brightness x 0.375. */
    static juce::Colour greyed (juce::Colour c);

protected:
    std::unordered_map<int, FontScaling> fontScalingByWeight;
    std::unordered_map<int, juce::Typeface::Ptr> typefacesByWeight;
    std::unordered_map<int, juce::Font> fontsByWeight;
    std::array<juce::Font, 2> fontSlots;

private:
    void loadTypefaces (const ResourceLookup& lookup);
    void addTypeface (int weight, const void* data, size_t size, bool bytesLiveForTheProcess);
    void installColours();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

} // namespace Tazu
