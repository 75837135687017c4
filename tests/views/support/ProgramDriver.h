#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <sys/types.h>

namespace ViewsTest
{

/** Runs the real program as a person would meet it: tazu_dorvo in a private home (HOME,
    the XDG folders, TMPDIR, the installers' log) on the test's X display, against the
    content service named by this process's environment (TestService sets it), with its
    output in a file. Windows are found, clicked and typed into with xdotool and shot
    with ImageMagick's import. One driver runs one program at a time. Test thread. */
class ProgramDriver
{
public:
    struct Geometry
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    /** A private home below folder (made when missing). */
    explicit ProgramDriver (const juce::File& folder);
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
    /** Waits until the log holds text (counting from the given occurrence index). */
    bool waitForLog (const juce::String& text, int timeoutMs, int occurrences = 1) const;

    /** The id of the program's visible window whose name matches the pattern (a regular
        expression as xdotool takes it); empty when none showed up in time. */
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
    juce::File homeFolder;
    pid_t pid = -1;
    int status = -1;
    bool keepInput = false;
    int inputFd = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramDriver)
};

} // namespace ViewsTest
