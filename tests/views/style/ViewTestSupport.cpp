/*
 * Gives the style tests two ways to get at pixels: painting straight into an image, and grabbing
 * the X root window with an external tool. The pixels are then compared by channel distance within
 * a tolerance. A failed grab yields an invalid image, which callers have to test for.
 */
#include "ViewTestSupport.h"

#include <TestEnvironment.h>
#include <WindowTestSupport.h>

namespace ViewTest
{

ScopedAppLookAndFeel::ScopedAppLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // Typefaces cached under the former default would otherwise still be handed out.
    juce::Typeface::clearTypefaceCache();
}

ScopedAppLookAndFeel::~ScopedAppLookAndFeel()
{
    // Runs before the member is destroyed, so JUCE is not left with a dangling default. An earlier
    // default is not restored, so two scopes must not be nested.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

juce::Image paintedImage (juce::Component& component)
{
    // At least 1 x 1, because a JUCE image needs a positive size even when the component has no
    // bounds yet.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image drawnImage (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    // The largest difference, not the sum: 0xff94aac2 and 0xff90a8c2 are 4 apart.
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

bool areaContains (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // Pixels outside an image read as transparent and could match a transparent colour. An area
    // wholly outside gives false.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                return true;
    return false;
}

juce::Image grabScreen()
{
    TazuTest::TempFolder folder;
    const auto file = folder / "screen.png";
    juce::ChildProcess grab;
    if (! grab.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }, 0))
        return {};
    grab.waitForProcessToFinish (20000);
    return juce::ImageFileFormat::loadFrom (file);
}

juce::Image grabScreenShowing (const std::function<bool (const juce::Image&)>& shows, int timeoutMs)
{
    juce::Image screen;
    if (! TazuTest::pumpUntil ([&]
                               {
                                   // The picture that satisfied the test is the one returned, not
                                   // a later grab.
                                   screen = grabScreen();
                                   return screen.isValid() && shows (screen); },
                               timeoutMs))
        return {};
    return screen;
}

void movePointer (juce::Point<int> screenPosition)
{
    juce::ChildProcess tool;
    // xdotool stays connected for a moment: the server drops a fake motion whose client has gone.
    if (tool.start (juce::StringArray { "xdotool", "mousemove", juce::String (screenPosition.x), juce::String (screenPosition.y), "sleep", "0.1" }, 0))
        tool.waitForProcessToFinish (5000);
    pump (150);
}

juce::File writeScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TAZU_SCREENSHOT_FOLDER).getChildFile (name + ".png");
    TazuTest::writePng (image, file);
    return file;
}

} // namespace ViewTest
