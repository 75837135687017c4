#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace Tazu
{

struct MarkdownStyle
{
    std::array<juce::Colour, 5> colours { juce::Colours::white, juce::Colours::white, juce::Colours::white, juce::Colours::white, juce::Colours::white };
    juce::Font font;
    std::array<float, 4> fontSizes { 14.0f, 30.0f, 18.0f, 16.0f };
    std::array<int, 3> headingMarginsTop { 15, 10, 5 };
    std::array<int, 3> headingMarginsBottom { 15, 10, 5 };
    float lineSpacing = 0.0f;
    float cornerSize = 0.0f;
};

/** One laid-out item of a Markdown document. */
class MarkdownItem
{
public:
    virtual ~MarkdownItem() = default;
    virtual void draw (juce::Graphics&, juce::Rectangle<float> area) {}
    virtual int getHeight() const { return 0; }
    virtual int getWidth() const { return 0; }
    virtual juce::String getText() const { return {}; }
};

/** A horizontal rule. */
class MarkdownLine : public MarkdownItem
{
public:
    MarkdownLine (const MarkdownStyle& style, int width);
    void draw (juce::Graphics&, juce::Rectangle<float> area) override;
    int getHeight() const override { return 15; }
    int getWidth() const override { return width; }
    juce::String getText() const override { return "\n\n"; }

private:
    const MarkdownStyle& style;
    int width;
};

/** A blank line. */
class MarkdownVSpace : public MarkdownItem
{
public:
    int getHeight() const override { return 15; }
    juce::String getText() const override { return "\n\n"; }
};

/** One text line: a heading, a list item (bullet and text) or a plain line. */
class MarkdownText : public MarkdownItem
{
public:
    MarkdownText (const MarkdownStyle& style, const juce::String& line, int width, const MarkdownItem* previous);

    void draw (juce::Graphics&, juce::Rectangle<float> area) override;
    int getHeight() const override;
    int getWidth() const override { return width; }
    juce::String getText() const override { return displayedText + "\n"; }

    int getIndent() const noexcept { return indent; }
    int getBulletWidth() const noexcept { return bulletWidth; }
    int getTopMargin() const noexcept { return topMargin; }
    int getBottomMargin() const noexcept { return bottomMargin; }
    /** The layout of the line's text; a line longer than a couple of thousand characters
        is laid out in pieces, the first here and the others, in order, below. */
    const juce::TextLayout& getTextLayout() const noexcept { return textLayout; }
    const std::vector<juce::TextLayout>& getMoreTextLayouts() const noexcept { return moreLayouts; }
    const juce::TextLayout& getBulletLayout() const noexcept { return bulletLayout; }

    /** List-item rule: after trimming tabs and spaces, "* ", "- ", "+ " or a leading digit. */
    static bool isListItem (const juce::String& line);

private:
    const MarkdownItem* previous;
    juce::TextLayout bulletLayout, textLayout;
    std::vector<juce::TextLayout> moreLayouts;
    juce::String displayedText;
    int width = 0, topMargin = 0, bottomMargin = 0, bulletWidth = 0, indent = 0;
};

/** The document: an ordered list of items stacked top to bottom. */
class MarkdownGroup : public MarkdownItem
{
public:
    explicit MarkdownGroup (int width);

    /** Parses the lines into items. */
    void addLines (const juce::StringArray& lines, const MarkdownStyle& style);

    void draw (juce::Graphics&, juce::Rectangle<float> area) override;
    int getHeight() const override;
    int getWidth() const override { return width; }
    juce::String getText() const override;

    int getNumItems() const noexcept { return items.size(); }
    MarkdownItem* getItem (int index) const noexcept { return items[index]; }

private:
    juce::OwnedArray<MarkdownItem> items;
    int width;
};

/** Shows a small line-oriented Markdown dialect (three heading levels, rules, blank lines,
    bullet and numbered items with indents, plain lines) in a vertically scrolling view.
    Message thread only. */
class MarkdownViewerComponent : public juce::Viewport
{
public:
    using Style = MarkdownStyle;

    enum ColourIds
    {
        backgroundColourId = 0x51000102
    };

    explicit MarkdownViewerComponent (const juce::String& markdownText = {});
    ~MarkdownViewerComponent() override;

    void setText (const juce::String& markdownText);
    void setStyle (const Style& newStyle);
    const Style& getStyle() const noexcept;
    const juce::String& getText() const noexcept;

    /** The laid-out document. */
    const MarkdownGroup* getRoot() const noexcept;

    void resized() override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** Splits at every line break after removing carriage returns; empty text has no lines. */
    static juce::StringArray splitLines (const juce::String& text);

    class Content;

private:
    void layout();

    std::unique_ptr<Content> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkdownViewerComponent)
};

class MarkdownViewerComponent::Content : public juce::Component
{
public:
    Content();
    void paint (juce::Graphics&) override;

    int padding = 20;
    Style style;
    juce::String text;
    std::unique_ptr<MarkdownGroup> root;
};

} // namespace Tazu
