/*
 * Builds a picture of this process's windows by painting their components into an image, with no
 * copy taken from the screen.
 */
#include "DesktopCapture.h"

namespace TazuGallery
{

juce::Array<juce::Component*> visibleWindows()
{
    juce::Array<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && ! c->getBounds().isEmpty())
            windows.add (c);
    return windows;
}

juce::Rectangle<int> desktopBounds()
{
    juce::Rectangle<int> area;
    for (auto* c : visibleWindows())
        area = area.isEmpty() ? c->getScreenBounds() : area.getUnion (c->getScreenBounds());
    return area;
}

juce::Image captureDesktop (juce::Rectangle<int> screenArea)
{
    // An empty area, as desktopBounds gives without windows, still makes an image of one pixel.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, screenArea.getWidth()), juce::jmax (1, screenArea.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);

    for (auto* c : visibleWindows())
    {
        // Restores origin and clip after each window, so they do not add up. A window at (100, 80)
        // in an area starting at (40, 40) is drawn from (60, 40).
        const juce::Graphics::ScopedSaveState state (g);
        const auto origin = c->getScreenPosition() - screenArea.getPosition();
        g.setOrigin (origin);
        g.reduceClipRegion (c->getLocalBounds());
        c->paintEntireComponent (g, true);
    }
    return image;
}

} // namespace TazuGallery
