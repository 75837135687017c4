#pragma once

#include "Logging.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** The log window: lists the log's lines with time and level, offers "Clear" and
    "Save to Desktop", and keeps its position in a small state file of its own. The log
    owns it (through Logging::Window) and refreshes it on the message thread. Its native
    window is made when it is first shown.
    Message thread only. */
class LoggingWindow : public juce::DocumentWindow, public Logging::Window
{
public:
    struct Options
    {
        /** The window's own scale factor. */
        float scale = 1.0f;
        /** Height of a list row in pixels. */
        int rowHeight = 22;
        /** Font of the rows. */
        juce::Font font { 17.6f };
        /** Optional factory of the window's look and feel. */
        std::function<std::unique_ptr<juce::LookAndFeel>()> lookAndFeel;
    };

    LoggingWindow (Logging& logging, const Options& options);
    ~LoggingWindow() override;

    /** Brings the shown list up to date with the log and scrolls to its end: the lines
        added since the last refresh, or every line again once the level or "Clear"
        changed what is shown. */
    void refresh() override;

    void visibilityChanged() override;
    float getDesktopScaleFactor() const override;
    void closeButtonPressed() override;

    /** "Clear": shows only lines of this second or later; the log keeps every line. */
    void clear();
    /** "Save to Desktop": the support text, to the desktop, named after the window. */
    bool saveToDesktop();

    /** The desktop file "Save to Desktop" writes. */
    juce::File getSupportFile() const;
    const juce::Array<LogEntry>& getShownEntries() const { return shown; }
    bool hasBeenShown() const { return shownOnce; }

    /** The state file: roaming application data + "Tazu/logging_window_" + program name + ".json". */
    static juce::File getStateFile();

    /** The window's bounds from a stored "/window_pos" text: too small gives 100, 100,
        600 x 800; bounds on no display (user areas divided by scale) move to the main
        display's user area + 100, 100 at 600 x 800. */
    static juce::Rectangle<int> boundsFromState (const juce::String& windowPos, float scale, const juce::Array<juce::Rectangle<int>>& userAreas, juce::Rectangle<int> mainUserArea);

    /** The support text as it is saved: secrets that a line might still hold (password,
        cookie, token and session values, authorisation headers) are replaced by "<removed>". */
    static juce::String withoutSecrets (const juce::String& text);

    /** Background and text colour of a row by level. */
    static juce::Colour levelBackground (int level);
    static juce::Colour levelText (int level);

    class Content : public juce::Component, public juce::ListBoxModel
    {
    public:
        explicit Content (LoggingWindow& owner);
        ~Content() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        juce::String getNameForRow (int row) override;

        juce::ListBox list;
        juce::TextButton clearButton { "Clear" };
        juce::TextButton saveButton { "Save to Desktop" };

    private:
        LoggingWindow& window;
    };

    Content& getContent() { return *content; }

private:
    static juce::String rowText (const LogEntry& entry);

    Logging& logging;
    juce::File statePath;
    std::unique_ptr<juce::LookAndFeel> ownLookAndFeel;
    juce::Array<LogEntry> shown;
    juce::int64 clearedAt = 0;
    int entriesRead = 0; // the log's lines looked at for shown, with this level and time
    int readLevel = -1;
    juce::int64 readClearedAt = -1;
    bool shownOnce = false;
    Options options;
    std::unique_ptr<Content> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoggingWindow)
};

/** The log window of the process, made with options taken from owner on the first
    call (scale, 22-pixel rows, a 17.6-pixel font of owner's look and feel, a
    Tazu::LookAndFeel of its own); later calls return the same window. Also lets the
    log describe the displays in its support information. Message thread. */
LoggingWindow& getLogWindow (juce::Component& owner);

/** The name the process's log window carries (its support file is named after it):
    given to the window when getLogWindow makes it, and to the window that exists now.
    Empty keeps the window's own name. Message thread. */
void setLogWindowName (const juce::String& name);

} // namespace Tazu
