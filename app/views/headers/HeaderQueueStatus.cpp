/*
 * Turns the formatter's texts into a styled status line, draws it, and runs the stop-all controls
 * for the headers. makeStatusLine only builds the text and drawOnCommonBaseline lays it out and
 * paints it, so a header calls them in that order from its paint. updateQueueControls is the path
 * for changes, and stopAllClicked acts on the manager alone. No state is kept between calls.
 */
#include "views/headers/HeaderQueueStatus.h"

#include "AppBehaviour.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/progress/ProgressFormatter.h"
#include "views/style/GuiPalette.h"

#include "products/ProductManager.h"

namespace HeaderQueueStatus
{
juce::AttributedString makeStatusLine (juce::Component& header, const ProgressFormatter& formatter, juce::Colour detailColour)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::bottomLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    const auto small = fontFor (header, 400, 10.0f);
    text.append ("Downloading  ", fontFor (header, 500, 14.0f), GuiPalette::primaryText);
    // Only figures that mean something: no sizes before a file list, no "-" for a speed
    // not measured yet.
    if (formatter.totalText.isEmpty())
        return text;
    text.append (formatter.downloadedText, small, GuiPalette::primaryText);
    text.append (" - " + formatter.totalText, small, detailColour);
    // Every optional part brings its own separator, so a missing one leaves no stray slashes.
    if (formatter.remainingText.isNotEmpty())
        text.append (" // " + formatter.remainingText, small, detailColour);
    if (formatter.speedText.isNotEmpty() && formatter.speedText != "-")
        text.append (" // " + formatter.speedText, small, detailColour);
    return text;
}

void drawOnCommonBaseline (juce::Graphics& g, const juce::AttributedString& text, juce::Rectangle<float> area)
{
    juce::TextLayout layout;
    // Wrapping at the area's width can give several lines, and each one is realigned on its own.
    layout.createLayout (text, area.getWidth());

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        auto& line = layout.getLine (i);
        if (line.runs.isEmpty())
            continue;

        // The line's origin is on the first run's baseline; its top lies one ascent above.
        const float top = line.lineOrigin.y - line.runs.getFirst()->font.getAscent();
        // With an origin y of 20 and a line ascent of 14, a first run with ascent 14 gives top 6
        // and baseline 20. A smaller first run with ascent 10 gives top 10 and baseline 24.
        line.lineOrigin.y = top + line.ascent;
        // Glyph anchors are relative to the line's origin, so a y of zero puts every run on the
        // baseline just set.
        for (auto* run : line.runs)
            for (auto& glyph : run->glyphs)
                glyph.anchor.y = 0.0f;
    }

    // Lines and glyphs have moved, and draw() uses the layout's size to justify it within the
    // area, so the size must be measured again first.
    layout.recalculateSize();
    layout.draw (g, area);
}

void stopAllClicked (juce::Component& origin, AppBehaviour& behaviour, ProductManager& productManager, bool shiftDown)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (shiftDown)
    {
        if (productManager.isQueuePaused())
            productManager.resumeQueue();
        else
            productManager.pauseQueue();
        return;
    }

    // Holds the queue while the question is open; the answer below lifts the pause.
    productManager.pauseQueue();
    // The answer may come after the header has gone; the manager is what it acts on.
    juce::WeakReference<ProductManager> manager (&productManager);
    const auto onAnswer = [manager] (int button)
    {
        if (manager == nullptr)
            return;
        // Runs for either answer, so the pause does not outlast the question. Button 1 is "Stop",
        // with "Continue" counted as 0.
        manager->resumeQueue();
        if (button == 1)
            manager->cancelAll (true);
    };
    behaviour.confirmDestructive (origin, "Cancel", "Stop all downloads?", " Continue | Stop ", onAnswer, "/confirmDestructive");
}
void updateQueueControls (juce::Component& header, juce::Component& cancelButton, GUI_ProgressBar& progressBar, const ProductManager& productManager, const ProgressFormatter& formatter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool downloading = productManager.hasQueuedDownloads();
    cancelButton.setVisible (downloading);
    progressBar.setVisible (downloading);
    progressBar.progress = formatter.progress;
    progressBar.repaint();
    // The status line is painted by the header itself and not by a child, so the header needs its
    // own repaint.
    header.repaint();
}

} // namespace HeaderQueueStatus
