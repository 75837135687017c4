#pragma once

#include "views/style/GUI_LookAndFeel.h"

#include <TestEnvironment.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Helpers shared by the tests of the look and feel, the common widgets and the sidebar. */
namespace ViewTest
{

/** Makes a GUI_LookAndFeel the default for the object's life, as the main window does. */
class ScopedAppLookAndFeel
{
public:
    ScopedAppLookAndFeel();
    ~ScopedAppLookAndFeel();

    GUI_LookAndFeel lookAndFeel;
};

/** The component painted into a fresh ARGB image (transparent where it paints nothing). */
juce::Image paintedImage (juce::Component& component);

/** An image of a size painted by a drawing function. */
juce::Image drawnImage (int width, int height, const std::function<void (juce::Graphics&)>& draw);

/** The largest channel difference of two colours, alpha included. */
int colourDistance (juce::Colour a, juce::Colour b);

/** Whether any pixel of the area is within the tolerance of the colour. */
bool areaContains (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2);

/** What the X server shows: the root window grabbed with ImageMagick's import. */
juce::Image grabScreen();

/** Grabs the screen until the picture shows what the test waits for (a repaint reaches
    the server some time after it was asked for); an invalid image after the time-out. */
juce::Image grabScreenShowing (const std::function<bool (const juce::Image&)>& shows, int timeoutMs = 10000);

/** Moves the real pointer (xdotool) and waits for the move to arrive. */
void movePointer (juce::Point<int> screenPosition);

/** Writes an image to build/screenshots/<name>.png (the folder is made when missing);
    returns the file. */
juce::File writeScreenshot (const juce::Image& image, const juce::String& name);

using TazuTest::pump;

} // namespace ViewTest
