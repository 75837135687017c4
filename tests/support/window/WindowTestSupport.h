#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What every window, program and journey test process shares. Linking the window-test
    library sets the process up before main: the windows run as in a standalone
    application (JUCE's own X error handlers and Xlib thread support, as in the program),
    a private X server is started before the first test, and component animations still
    running are ended while the display is open. */
namespace TazuTest
{

/** Points DISPLAY at an X server of this process's own (Xvfb, 1920 x 1080, a free display
    number chosen by the server), started on the first call and stopped when the process
    ends, also when it crashes: windows depend neither on the caller's screen nor on other
    tests' windows under the pointer. False when no server could be started (no Xvfb).
    Where windows need no X server, true. */
bool usePrivateXServer();

/** The screen size of the private X server. */
constexpr int privateScreenWidth = 1920, privateScreenHeight = 1080;

/** Runs a command to its end (or the time-out) and returns its standard output, trimmed;
    empty when it could not be started. */
juce::String runTool (const juce::StringArray& command, int timeoutMs = 10000);

/** Writes the image as a PNG file (its folder made when missing, an older file replaced);
    false when it could not be written. */
bool writePng (const juce::Image& image, const juce::File& file);

/** Whether a tool that the window tests drive the X server with (xdotool, ImageMagick's
    import) can be run. */
bool haveXdotool();

/** Posts a message and runs the message loop until it arrives: every message posted
    before it has been delivered then. False when it did not arrive within the time-out.
    Message thread. */
bool pumpPastPosted (int timeoutMs = 10000);

/** Moves the real pointer (RealInput.h) to a point of the component and runs the message loop
    until the component has been told of the move: the window has then handled every X
    event sent to it before (its configuration after a resize, a full-screen change).
    False when no move arrived within the time-out. Message thread. */
bool movePointerOnto (juce::Component& component, juce::Point<int> local, int timeoutMs = 10000);

} // namespace TazuTest
