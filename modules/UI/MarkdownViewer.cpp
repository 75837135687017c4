/*
 * Turns Markdown text into a stack of laid-out items and shows them in a scrolling view. A change
 * of text, style or size leads to layout(), which splits the text into lines, has a new
 * MarkdownGroup turn each line into one item, and sizes the content to the group's height.
 * Painting walks the same items from top to bottom, so the height an item reports must match the
 * space it draws in. Screen readers get their text from the same item tree.
 */
#include "MarkdownViewer.h"

namespace Tazu
{

namespace
{
    const juce::String tabsAndSpaces ("\t ");

    // The marker must open the string and end in a space: "## a" gives level 2, while " # a" and
    // "#### a" give 0. On failure level is set to 0, which callers use as the index of the body
    // style.
    bool startsWithHeading (const juce::String& s, int& level)
    {
        level = s.startsWith ("# ") ? 1 : s.startsWith ("## ") ? 2
                                      : s.startsWith ("### ")  ? 3
                                                               : 0;
        return level > 0;
    }

    // Counts in columns, a tab being worth four: a tab and two spaces give 6. The constructor of
    // MarkdownText turns the count into pixels.
    int leadingWhiteSpace (const juce::String& line)
    {
        int count = 0;
        for (auto p = line.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c == '\t')
                count += 4;
            else if (c == ' ')
                count += 1;
            else
                break;
        }
        return count;
    }

    juce::String trimTabsAndSpaces (const juce::String& s)
    {
        return s.trimCharactersAtStart (tabsAndSpaces).trimCharactersAtEnd (tabsAndSpaces);
    }

    // JUCE's text layout of one run takes time that grows faster than its length (seconds
    // for a line of a few hundred KiB), so a long line is laid out in pieces.
    constexpr int maxRunLength = 2000;

    /** The text in pieces of at most maxRunLength characters, each ending after its last
        space or tab where it has one (else cut there); one pass. */
    juce::StringArray cutIntoRuns (const juce::String& text)
    {
        juce::StringArray runs;
        auto p = text.getCharPointer();
        while (! p.isEmpty())
        {
            const auto start = p;
            auto end = p;
            auto afterBreak = p;
            int count = 0;
            // Afterwards end is at the limit or at the end of the text, and afterBreak just behind
            // the last space or tab seen, or still at start if there was none.
            while (! end.isEmpty() && count < maxRunLength)
            {
                const auto c = end.getAndAdvance();
                ++count;
                if (c == ' ' || c == '\t')
                    afterBreak = end;
            }
            // Going back to the break is skipped for the last piece, which fits whole, and where
            // no break was found, since end would then equal start and the outer loop would never
            // advance. 4500 characters without a space give pieces of 2000, 2000 and 500.
            if (! end.isEmpty() && afterBreak != start)
                end = afterBreak;
            runs.add (juce::String (start, end));
            p = end;
        }
        return runs;
    }
} // namespace

//==============================================================================

MarkdownLine::MarkdownLine (const MarkdownStyle& s, int w) : style (s), width (w) {}

void MarkdownLine::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (style.colours[4]);
    // The casts drop fractions so that the one-pixel rule sits on a whole pixel row: an area at y
    // 20 with height 15 puts it at 27.
    const auto y = (float) (int) (area.getY() + (float) (int) (area.getHeight() / 2.0f));
    g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), 1.0f));
}

//==============================================================================

bool MarkdownText::isListItem (const juce::String& line)
{
    const auto t = trimTabsAndSpaces (line);
    if (t.isEmpty())
        return false;
    const auto first = t[0];
    // The length test comes before t[1] is looked at. A lone "-" is no item, nor is "**a", whose
    // second character isn't a space.
    if ((first == '*' || first == '-' || first == '+') && t.length() > 1 && t[1] == ' ')
        return true;
    return first >= '0' && first <= '9';
}

// Measures everything once, here; draw() only places the finished layouts. The previous item is
// not owned and is asked for its indent alone.
MarkdownText::MarkdownText (const MarkdownStyle& style, const juce::String& line, int w, const MarkdownItem* prev)
    : previous (prev), width (w)
{
    const bool listItem = isListItem (line);
    const auto trimmed = trimTabsAndSpaces (line);
    auto* previousText = dynamic_cast<const MarkdownText*> (previous);

    // A plain line directly below another text line takes over its indent and bullet width, so it
    // lines up with the text of a list item above. "- a" gets indent 7 * (0 + 2) = 14 and bullet
    // width 14, so its text starts at 28, and so does a following "b". A blank line or a rule
    // between them ends this, because the cast then yields null.
    if (listItem || previousText == nullptr)
    {
        bulletWidth = listItem ? 14 : 0;
        indent = 7 * (leadingWhiteSpace (line) + (listItem ? 2 : 0));
    }
    else
    {
        bulletWidth = previousText->bulletWidth;
        indent = previousText->indent;
    }

    int level = 0;
    if (startsWithHeading (line, level))
    {
        // Levels run from 1 to 3, the margin arrays from 0 to 2.
        topMargin = style.headingMarginsTop[(size_t) level - 1];
        bottomMargin = style.headingMarginsBottom[(size_t) level - 1];
    }

    if (listItem)
    {
        // The first word is the marker. "*" and "-" are shown as a round bullet, while "+" and
        // numbers such as "2." stay as typed.
        auto token = trimmed.upToFirstOccurrenceOf (" ", false, false);
        if (token == "*" || token == "-")
            token = juce::String::charToString ((juce::juce_wchar) 0x2022);

        juce::AttributedString bullet;
        bullet.setJustification (juce::Justification::left);
        bullet.setLineSpacing (style.lineSpacing);
        bullet.append (token, style.font.withHeight (style.fontSizes[0]), style.colours[0]);
        bulletLayout.createLayout (bullet, 14.0f);
    }

    int dummy = 0;
    // This copy is what getText() reports, without heading and list markers; the drawn text is
    // worked out separately below.
    displayedText = startsWithHeading (line, dummy) ? line.trimCharactersAtStart ("# ").trimCharactersAtEnd ("# ")
                                                    : trimmed;
    if (isListItem (displayedText))
        displayedText = displayedText.fromFirstOccurrenceOf (" ", false, false);

    // A list item is searched for a heading behind its marker: "- ## b" is drawn as "b" in the
    // size and colour of level 2. Other lines are passed untrimmed, so an indented "# " stays
    // plain text.
    const auto run = listItem ? trimmed.fromFirstOccurrenceOf (" ", false, false) : line;
    int runLevel = 0;
    const bool heading = startsWithHeading (run, runLevel);
    const auto runText = heading ? run.trimCharactersAtStart ("# ").trimCharactersAtEnd ("# ") : trimTabsAndSpaces (run);

    // Short text, even an empty one, makes exactly one run, so textLayout is created in every
    // case; cutIntoRuns() would return nothing for empty text.
    const auto runs = runText.length() > maxRunLength ? cutIntoRuns (runText) : juce::StringArray (runText);
    for (int i = 0; i < runs.size(); ++i)
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::horizontallyJustified);
        text.setLineSpacing (style.lineSpacing);
        text.append (runs[i],
                     style.font.withHeight (style.fontSizes[(size_t) runLevel]),
                     style.colours[(size_t) runLevel]);
        // The reference is valid only until the next emplace_back(), which may move the vector's
        // elements, so it is used within this pass alone.
        auto& layout = i == 0 ? textLayout : moreLayouts.emplace_back();
        // The width left must agree with what draw() takes off at the left, or the wrapped lines
        // would not fit their area.
        layout.createLayout (text, (float) (width - (indent + bulletWidth)));
    }
}

int MarkdownText::getHeight() const
{
    auto height = textLayout.getHeight();
    for (const auto& layout : moreLayouts)
        height += layout.getHeight();
    // The fraction is dropped and a line counts at least 15 pixels before the margins are added: a
    // first-level heading with a layout 36.4 high and the default margins gives 36 + 15 + 15 = 66.
    return juce::jmax ((int) height, 15) + topMargin + bottomMargin;
}

void MarkdownText::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    area.removeFromTop (juce::jmin ((float) topMargin, area.getHeight()));
    area.removeFromBottom (juce::jmin ((float) bottomMargin, area.getHeight()));
    area.removeFromLeft (juce::jmin ((float) indent, area.getWidth()));

    // A continuation line has a bullet width but an empty bullet layout: nothing is drawn, yet the
    // column is still taken off the area.
    if (bulletWidth > 0)
        bulletLayout.draw (g, area.removeFromLeft (juce::jmin ((float) bulletWidth, area.getWidth())));

    if (moreLayouts.empty())
    {
        textLayout.draw (g, area);
        return;
    }
    // Each piece gets a strip of exactly its own height, so the pieces follow one another like one
    // paragraph.
    textLayout.draw (g, area.removeFromTop (textLayout.getHeight()));
    for (const auto& layout : moreLayouts)
        layout.draw (g, area.removeFromTop (layout.getHeight()));
}

//==============================================================================

MarkdownGroup::MarkdownGroup (int w) : width (w)
{
    // An empty item of height 0 comes first, so getLast() has something to return for the first
    // line, which then inherits no indent. It counts in getNumItems(), so the first line of the
    // document is item 1.
    items.add (new MarkdownItem());
}

// Rules keep a reference to the style, so it must outlive the group; Content declares its style
// before root and therefore destroys it later.
void MarkdownGroup::addLines (const juce::StringArray& lines, const MarkdownStyle& style)
{
    for (const auto& line : lines)
    {
        // Only the start of the untrimmed line is tested, so text after the three characters is
        // not shown.
        if (line.startsWith ("***") || line.startsWith ("---") || line.startsWith ("___"))
            items.add (new MarkdownLine (style, width));
        else if (line.trim().isEmpty())
            items.add (new MarkdownVSpace());
        else
            items.add (new MarkdownText (style, line, width, items.getLast()));
    }
}

void MarkdownGroup::draw (juce::Graphics& g, juce::Rectangle<float> area)
{
    for (auto* item : items)
    {
        // Uses the same heights that getHeight() adds up. Once the area is used up, the remaining
        // items get a height of 0.
        const auto h = juce::jmin ((float) item->getHeight(), area.getHeight());
        item->draw (g, area.removeFromTop (h));
    }
}

int MarkdownGroup::getHeight() const
{
    int h = 0;
    for (auto* item : items)
        h += item->getHeight();
    return h;
}

juce::String MarkdownGroup::getText() const
{
    juce::String s;
    for (auto* item : items)
        s << item->getText();
    return s;
}

//==============================================================================

MarkdownViewerComponent::Content::Content()
{
    setWantsKeyboardFocus (false);
    // An empty group stands in until the first layout(), so getRoot() has a document to return
    // from the start.
    root = std::make_unique<MarkdownGroup> (0);
}

void MarkdownViewerComponent::Content::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().reduced (padding);
    juce::Graphics::ScopedSaveState state (g);
    // Keeps the items out of the padding; the saved state restores the clip region afterwards.
    g.reduceClipRegion (area);
    if (root != nullptr)
        root->draw (g, area.toFloat());
}

namespace
{
    class MarkdownValueInterface : public juce::AccessibilityTextValueInterface
    {
    public:
        explicit MarkdownValueInterface (MarkdownViewerComponent& v) : viewer (v) {}
        bool isReadOnly() const override { return true; }
        // Reads the current item tree on each call, so new text is reported without updating this
        // object.
        juce::String getCurrentValueAsString() const override
        {
            if (auto* root = viewer.getRoot())
                return root->getText();
            return {};
        }
        void setValueAsString (const juce::String&) override {}

    private:
        MarkdownViewerComponent& viewer;
    };

    class MarkdownTextAccessibilityHandler : public juce::AccessibilityHandler
    {
    public:
        explicit MarkdownTextAccessibilityHandler (MarkdownViewerComponent& v)
            : juce::AccessibilityHandler (v,
                                          juce::AccessibilityRole::staticText,
                                          {},
                                          { std::make_unique<MarkdownValueInterface> (v) })
        {
        }
    };
} // namespace

MarkdownViewerComponent::MarkdownViewerComponent (const juce::String& markdownText)
    : content (std::make_unique<Content>())
{
    setColour (backgroundColourId, juce::Colours::black.withAlpha (0.5f));
    setScrollBarsShown (true, false);
    // The false leaves ownership with the unique_ptr; the viewport must not delete the content as
    // well.
    setViewedComponent (content.get(), false);
    content->text = markdownText;
    layout();
    setWantsKeyboardFocus (true);
    setScrollBarThickness (12);
}

MarkdownViewerComponent::~MarkdownViewerComponent()
{
    // Detaches the content while it still exists: the members are destroyed before the Viewport
    // base, which would otherwise be left pointing at a deleted component.
    setViewedComponent (nullptr, false);
}

void MarkdownViewerComponent::setText (const juce::String& markdownText)
{
    content->text = markdownText;
    layout();
}

void MarkdownViewerComponent::setStyle (const Style& newStyle)
{
    content->style = newStyle;
    layout();
}

const MarkdownViewerComponent::Style& MarkdownViewerComponent::getStyle() const noexcept { return content->style; }

const juce::String& MarkdownViewerComponent::getText() const noexcept { return content->text; }

const MarkdownGroup* MarkdownViewerComponent::getRoot() const noexcept { return content->root.get(); }

juce::StringArray MarkdownViewerComponent::splitLines (const juce::String& text)
{
    // One pass over the UTF-8 bytes: "\r" and "\n" are single bytes that never occur
    // inside a longer sequence, and indexing a juce::String walks it from the start.
    juce::StringArray lines;
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    if (size == 0)
        return lines;

    std::string line;
    // Runs one step past the last byte so that the final line is added without a break after it.
    // "a\r\n\r\nb" gives "a", "" and "b", and "a\n" gives "a" and "".
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || bytes[i] == '\n')
        {
            lines.add (juce::String (juce::CharPointer_UTF8 (line.data()), juce::CharPointer_UTF8 (line.data() + line.size())));
            line.clear();
        }
        else if (bytes[i] != '\r')
            line += bytes[i];
    }
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear(); // nothing but carriage returns
    return lines;
}

void MarkdownViewerComponent::layout()
{
    // Room for the scroll bar is always set aside, so its appearing doesn't change the wrapping. A
    // view 600 wide with a bar of 12 wraps at 588 - 40 = 548. Views narrower than 200, such as one
    // without a size yet, are laid out as if 200 were free.
    const int w = getWidth() - getScrollBarThickness();
    const int width = juce::jmax (w, 200) - 2 * content->padding;

    auto newRoot = std::make_unique<MarkdownGroup> (width);
    newRoot->addLines (splitLines (content->text), content->style);
    content->root = std::move (newRoot);

    // Adds back the padding that Content::paint() takes off, so the items get exactly the height
    // they asked for.
    content->setSize (content->root->getWidth() + 2 * content->padding,
                      content->root->getHeight() + 2 * content->padding);
    // Setting an unchanged size triggers no repaint, though the text or style may have changed.
    content->repaint();
}

void MarkdownViewerComponent::resized()
{
    juce::Viewport::resized();
    layout();
}

void MarkdownViewerComponent::paint (juce::Graphics& g)
{
    // Painted by the view and not by the content, so the background and its rounded corners stay
    // put while the text scrolls.
    g.setColour (findColour (backgroundColourId));
    const auto corner = content->style.cornerSize;
    if (corner > 0.0f)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    else
        g.fillRect (getLocalBounds());
}

std::unique_ptr<juce::AccessibilityHandler> MarkdownViewerComponent::createAccessibilityHandler()
{
    return std::make_unique<MarkdownTextAccessibilityHandler> (*this);
}

} // namespace Tazu
