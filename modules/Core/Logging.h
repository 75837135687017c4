#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace Tazu
{

/** Severity of a log line; stored and passed as an int (0 to 4). */
enum LogLevel : int
{
    DLOG = 0,
    LOG = 1,
    INFO = 2,
    WARN = 3,
    ERR = 4
};

/** One line kept by the log. */
struct LogEntry
{
    juce::int64 time = 0; // seconds since 1970 (UTC)
    juce::String text;
    LogLevel level = LogLevel::LOG;
};

/** The process-wide log. Lines are kept in memory for the whole run, written (each
    with one write, not flushed to the disk) to the run's file once a folder is set,
    echoed to the debugger output and offered to the log window.

    Threads: logMessage, getEntries, getLogText and setLogFolder from any thread
    (one lock guards entries, file and folder); the window is created, refreshed and
    deleted on the message thread only. Never log a password, cookie or token.
*/
class Logging : public juce::AsyncUpdater,
                public juce::DeletedAtShutdown,
                public juce::Logger
{
public:
    /** The log window as the log sees it. The concrete window lives in the UI layer. */
    class Window
    {
    public:
        virtual ~Window() = default;

        /** Rebuilds the window's list from getEntries(); message thread. */
        virtual void refresh() = 0;
    };

    /** Makes the window on the first getWindow call; message thread. */
    using WindowFactory = std::function<std::unique_ptr<Window> (Logging&)>;

    ~Logging() override;

    static Logging* getInstance();
    static Logging* getInstanceWithoutCreating();
    static void deleteInstance();

    /** Logs one line at the given level; any thread, never fails. */
    static void logMessage (const juce::String& text, LogLevel level);
    static void logMessage (const juce::String& text, int level);

    /** Rotates the folder's files (at most three older ones stay) and opens this run's
        file in it. An empty File closes the log file. */
    void setLogFolder (const juce::File& folder);
    juce::File getLogFolder() const;
    juce::File getLogFile() const;

    static juce::String formatEntry (const LogEntry& entry);

    juce::String getSupportInfo() const;
    juce::String getPreviousLogText() const;
    juce::String getLogText() const;

    /** A copy of every line of the run, oldest first, taken under the lock. */
    juce::Array<LogEntry> getEntries() const;
    /** A copy of the lines from index first on (none when first is past the end), taken
        under the lock. Lines are only ever added while the log lives. */
    juce::Array<LogEntry> getEntriesFrom (int first) const;

    /** The log window, made by the factory on the first call; later calls return the
        same window and ignore the factory. Message thread. */
    Window* getWindow (const WindowFactory& makeWindow);
    Window* getExistingWindow() const noexcept { return window.get(); }

    /** One display for the support information: its whole area in physical pixels. */
    struct DisplayInfo
    {
        int width = 0, height = 0, scalePercent = 100;
    };

    /** Lists the displays for the support information; the GUI layer installs it, since
        this layer cannot see the displays. Called from whichever thread asks for the text. */
    using DisplayDescriber = std::function<std::vector<DisplayInfo>()>;
    static void setDisplayDescriber (DisplayDescriber describer);

    /** Product name and version for the support information; set by the shell. */
    juce::String creator;

    /** Lowest level the log window lists; set by the window. */
    int windowLevel = 0;

protected:
    /** Lines that arrive through juce::Logger are logged at INFO. */
    void logMessage (const juce::String& message) override;

private:
    Logging();

    void handleAsyncUpdate() override;
    void addLine (const juce::String& text, LogLevel level);
    static juce::Array<juce::File> filesByCreationTime (const juce::File& folder, bool recursive);

    mutable juce::CriticalSection lock;
    juce::Array<LogEntry> entries;
    juce::File logFolder;
    juce::File logFile;
    std::unique_ptr<juce::FileOutputStream> logStream;
    std::unique_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE (Logging)
};

} // namespace Tazu
