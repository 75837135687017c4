// Run under Xvfb: xvfb-run -a build/bench/ui/tazu_bench_ui

#include "GridView.h"
#include "MarkdownViewer.h"
#include "Modal.h"

#include <benchmark/benchmark.h>

namespace
{
// Whole sections are appended until the length check fails, so the text ends at 12,765 characters
// or up to one section beyond.
juce::String licenceSizedText()
{
    juce::String text = "# Licence Agreement\n\n";
    for (int section = 1; text.length() < 12765; ++section)
    {
        text << "## " << section << ". Section\n"
             << "The maker grants you a personal, non-transferable right to use the software on the computers you "
                "own, subject to the terms below.\n\n"
             << "- You may install the software on up to three computers.\n"
             << "  Continuation lines line up with the item's text.\n"
             << "1. Updates are part of the software.\n---\n\n";
    }
    return text;
}

void markdownLayout (benchmark::State& state)
{
    Tazu::MarkdownViewerComponent viewer (licenceSizedText());
    int width = 600;
    for (auto _ : state)
    {
        viewer.setSize (width, 500); // every resize lays the whole text out again
        // JUCE calls resized() only when the size really changes, so the width alternates between
        // 600 and 601; a constant width would leave nothing to measure.
        width = width == 600 ? 601 : 600;
        benchmark::DoNotOptimize (viewer.getRoot()->getHeight());
    }
}
BENCHMARK (markdownLayout)->Unit (benchmark::kMillisecond);

class Cards : public Tazu::GridViewModel
{
public:
    int count = 0;
    int getNumItems() override { return count; }
    // Builds a card only when none is passed in, otherwise hands the same one back. The model
    // keeps no pointer to it, so deleting it is up to the caller.
    juce::Component* refreshComponentForItem (int, bool, juce::Component* existing) override
    {
        if (existing == nullptr)
        {
            existing = new juce::Component();
            existing->setSize (200, 280);
        }
        return existing;
    }
};

void gridLayoutPass (benchmark::State& state)
{
    // Declared before the grid, so it is destroyed after it: the grid is given a pointer to this
    // local.
    Cards model;
    model.count = (int) state.range (0);
    Tazu::GridView grid;
    grid.setSize (1200, 800);
    grid.setModel (&model);
    for (auto _ : state)
        grid.updateContent();
}
BENCHMARK (gridLayoutPass)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);

void gridSelectionChange (benchmark::State& state)
{
    Cards model;
    model.count = (int) state.range (0);
    Tazu::GridView grid;
    grid.setSize (1200, 800);
    grid.setModel (&model);
    int index = 0;
    for (auto _ : state)
    {
        grid.selectItem (index);
        // 7 shares no factor with 100 or 1000, so every item is selected once before any repeats,
        // and consecutive indices always differ. With 100 items, 98 is followed by 105 % 100 = 5.
        // A count of zero would divide by zero.
        index = (index + 7) % model.count;
    }
}
BENCHMARK (gridSelectionChange)->Arg (100)->Arg (1000)->Unit (benchmark::kMicrosecond);

struct Striped : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff212a30));
        g.setColour (juce::Colour (0xff29333f));
        // Stripes 20 pixels wide start every 40, so a width of 1280 gets 32 of them, the last at x
        // = 1240.
        for (int x = 0; x < getWidth(); x += 40)
            g.fillRect (x, 0, 20, getHeight());
    }
};

void modalShowOverWindow (benchmark::State& state)
{
    Striped parent;
    parent.setSize (1280, 800);
    Tazu::Modal modal;
    modal.setSize (1013, 480);
    for (auto _ : state)
    {
        modal.show (parent); // snapshot and blur of the parent
        // Hiding is part of the timed work, and makes the next show() start from a hidden modal.
        modal.hide();
    }
}
BENCHMARK (modalShowOverWindow)->Unit (benchmark::kMillisecond);

void modalOverlayPaint (benchmark::State& state)
{
    Striped parent;
    parent.setSize (1280, 800);
    Tazu::Modal modal;
    modal.setSize (1013, 480);
    // Shown once before the loop, so the timing covers painting without the cost of showing.
    modal.show (parent);
    juce::Image target (juce::Image::ARGB, 1280, 800, true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        modal.getWrapper().paintEntireComponent (g, false); // backdrop and drop shadow
    }
    modal.hide();
}
BENCHMARK (modalOverlayPaint)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Must outlive the benchmarks, which create JUCE components; it is destroyed only when main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
