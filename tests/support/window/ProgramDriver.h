#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <optional>
#include <sys/types.h>

namespace TazuTest
{

/** A point in a window, in window coordinates (its own title bar included). */
struct Point
{
    int x = 0, y = 0;
};

/** Places in the program's main window at its default size of 1113 x 972 (on the private
    X server's 1920 x 1080 screen). */
namespace Spot
{
    // Licence agreement and sign-in form.
    constexpr Point eulaTick { 690, 753 }, eulaProceed { 644, 857 };
    constexpr Point email { 560, 484 }, password { 560, 584 }, signIn { 556, 664 };

    // Sidebar: the families in their order, the queue button, settings.
    constexpr Point family[] = { { 87, 194 }, { 87, 238 }, { 87, 282 } };
    constexpr Point queue { 85, 858 }, settings { 80, 930 };
    constexpr Point avatar { 1032, 75 };

    // A family's view: the plug-in header's download button and menu, the cards.
    constexpr Point pluginButton { 948, 211 }, pluginMenu { 842, 211 };
    constexpr Point card[] = { { 296, 530 }, { 468, 530 }, { 640, 530 }, { 812, 530 } };

    /** The window's close button, from its right edge. */
    constexpr int closeFromRight = 20, closeY = 13;
} // namespace Spot

/** The program's primary button green; the sidebar's selected family. */
inline const juce::Colour primaryGreen { 0xff01e789 };
inline const juce::Colour selectedFamily { 0xff252f3a };

/** Whether two colours are within a tolerance in every channel. */
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 24);

/** Waits until the condition holds, checking every interval (the message loop runs in
    between); false after the time-out. */
bool waitUntil (std::function<bool()> predicate, int timeoutMs = 60000, int intervalMs = 100);

/** Runs the real program as a person would meet it: the executable in a private home
    (HOME, the XDG folders, TMPDIR, the installers' log) on the test's X display, against
    the content service named by this process's environment (TestService sets it), with
    its output in a file. Windows are found, clicked and typed into with xdotool and shot
    with ImageMagick's import; what they show is waited for in pictures of them. One
    driver runs one program at a time. Test thread. */
class ProgramDriver
{
public:
    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    /** A private home below folder (made when missing). */
    ProgramDriver (const juce::File& executable, const juce::File& folder);
    ~ProgramDriver();

    /** Starts the program with the arguments; standardInput, when given, is written to
        its standard input, which is then closed (otherwise it reads /dev/null).
        environment adds or replaces variables of the program's environment. */
    bool start (const juce::StringArray& arguments = {},
                const std::optional<juce::String>& standardInput = std::nullopt,
                const std::map<juce::String, juce::String>& environment = {});

    /** With true, the next start leaves the program's standard input open (a pipe) after
        writing standardInput; writeInput adds to it and closeInput closes it. */
    void keepInputOpen (bool keep) noexcept { keepInput = keep; }
    bool writeInput (const juce::String& text);
    void closeInput();

    bool isRunning();
    /** Waits for the program to end; false when it still runs after the time-out. */
    bool waitForExit (int timeoutMs);
    /** The exit code once ended (-1 while running or when killed by a signal). */
    int exitCode() const noexcept { return status; }
    /** SIGTERM, as the session's end sends it. */
    void terminate();
    void kill();

    /** What the program wrote to its standard output and error. */
    juce::String output() const;
    /** Every log file of the program's data folder, oldest first, joined. */
    juce::String logText() const;
    /** How often the log holds the text. */
    int logCount (const juce::String& text) const;
    /** Waits until the log holds the text the given number of times. */
    bool waitForLog (const juce::String& text, int timeoutMs, int occurrences = 1) const;

    /** The id of the program's visible window whose name matches the pattern (a regular
        expression as xdotool takes it), once it has been painted; empty when none showed
        up in time. */
    juce::String waitForWindow (const juce::String& namePattern = "^Tazu Dorvo 3\\.1\\.8$", int timeoutMs = 20000) const;
    static Geometry geometryOf (const juce::String& window);
    /** The ids of all the program's visible windows (its main window, a pop-up menu). */
    juce::StringArray visibleWindows() const;

    /** Mouse click at a position inside the window; text typed into the focused window;
        a key such as "Return" or "ctrl+a". */
    static void click (const juce::String& window, int x, int y);
    static void type (const juce::String& window, const juce::String& text);
    static void key (const juce::String& window, const juce::String& keyName);

    /** Writes a PNG of the whole screen. */
    static bool screenshot (const juce::File& png);
    /** Writes a PNG of one window. */
    static bool screenshot (const juce::String& window, const juce::File& png);

    /** A picture of the window now (invalid when it could not be taken). */
    juce::Image capture (const juce::String& window) const;
    /** Waits until the window's pixel at p is near the colour (or, with near false, no
        longer near it); false also when the program ends. */
    bool waitForColour (const juce::String& window, Point p, juce::Colour colour, bool near = true, int timeoutMs = 30000);
    /** The centre of the primary (green) button of a dialog in the picture: the first band
        of rows with a green run of at least 100 pixels, within the tolerance of the green. */
    static std::optional<Point> findPrimaryButton (const juce::Image& image, int tolerance = 24);
    /** Waits until a dialog with a primary button shows and stands still (or, with shown
        false, until none does). */
    bool waitForDialog (const juce::String& window, bool shown = true, int timeoutMs = 30000, int tolerance = 24);
    /** Waits until the window's area differs from the earlier picture. */
    bool waitForChange (const juce::String& window, juce::Rectangle<int> area, const juce::Image& before, int timeoutMs = 15000) const;
    /** Waits until a pop-up menu (a second window of the program) shows or, with shown
        false, until none does. */
    bool waitForMenu (bool shown = true, int timeoutMs = 15000) const;
    /** Waits until the window shows more than one colour: the program has drawn it, so it
        has handled the events of its mapping. */
    bool waitForPainted (const juce::String& window, int timeoutMs = 30000) const;
    /** Moves the pointer onto the window's close button and waits for its highlight: the
        program has then handled every X event sent to it before (a move of its window). */
    bool hoverCloseButton (const juce::String& window, int timeoutMs = 15000) const;

    /** Stores a family's library folder as the program keeps it, so that its content
        lands inside the private home (otherwise a new family's folder goes to the
        largest drive's root). */
    void setLibraryFolder (const juce::String& family, const juce::File& folder) const;

    const juce::File& home() const noexcept { return homeFolder; }
    juce::File dataFolder() const; // the application data folder of the program
    juce::File documentsFolder() const;
    juce::File installerLog() const;
    juce::File outputFile() const { return homeFolder.getChildFile ("program-output.txt"); }
    pid_t processId() const noexcept { return pid; }

    /** Runs a command to its end and returns its standard output, trimmed. */
    static juce::String run (const juce::StringArray& command, int timeoutMs = 10000);

private:
    juce::File executable;
    juce::File homeFolder;
    pid_t pid = -1;
    int status = -1;
    bool keepInput = false;
    int inputFd = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramDriver)
};

} // namespace TazuTest
