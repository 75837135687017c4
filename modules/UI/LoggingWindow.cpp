/*
 * Shows the log in a list window and writes a support file from it. refresh takes new entries from
 * Logging, filters them by level and clear time into shown, and the list's Content paints its rows
 * from there. The window's position and level are read from a JSON file per program at
 * construction; the destructor writes the position back. saveToDesktop passes the log text through
 * withoutSecrets before it is written. getLogWindow gets the window through Logging, giving it a
 * factory that sets scale, font and look and feel from the owner.
 */
#include "LoggingWindow.h"

#include "DecimalText.h"
#include "FileWrites.h"
#include "JsonText.h"
#include "LookAndFeel.h"
#include "Utf8Text.h"
#include "platform/KnownFolders.h"

#include <cctype>
#include <cstring>

namespace Tazu
{

namespace
{
    const juce::Colour listBackground (0xff13161b);
    const juce::Colour buttonText (0xffacbdd5);

    const char* windowPosKey = "/window_pos";
    const char* logLevelKey = "/log_level";

    juce::var readState (const juce::File& file)
    {
        // The project's parser: JUCE's recurses once per nesting level of the file.
        return parseJson (Utf8Text::loadFile (file));
    }
} // namespace

LoggingWindow::LoggingWindow (Logging& log, const Options& opts)
    : juce::DocumentWindow ("Tazu logging window", juce::Colour (0xffff7f50), juce::DocumentWindow::closeButton, false),
      logging (log),
      options (opts)
{
    content = std::make_unique<Content> (*this);

    if (options.lookAndFeel)
    {
        ownLookAndFeel = options.lookAndFeel();
        setLookAndFeel (ownLookAndFeel.get());
    }

    setUsingNativeTitleBar (true);
    setResizable (true, false);
    // The window does not own the content; the unique_ptr does, so the destructor detaches it
    // before it resets the pointer.
    setContentNonOwned (content.get(), false);

    statePath = getStateFile();
    const auto state = readState (statePath);
    const auto windowPos = state.getProperty (windowPosKey, juce::String()).toString();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::Array<juce::Rectangle<int>> userAreas;
    for (const auto& d : displays.displays)
        userAreas.add (d.userArea);
    const auto* main = displays.getPrimaryDisplay();

    setBounds (boundsFromState (windowPos, options.scale, userAreas, main != nullptr ? main->userArea : juce::Rectangle<int>()));

    // Set before refresh, so that the first fill already filters by the stored level.
    logging.windowLevel = toIntOr (state.getProperty (logLevelKey, 0), 0);
    refresh();
}

LoggingWindow::~LoggingWindow()
{
    // The look and feel is a member and must be detached before it is destroyed.
    setLookAndFeel (nullptr);

    // A window that was not shown has no placement of the user's to keep, so the file stays as it
    // is.
    if (shownOnce)
    {
        // The file is read again so that its other entries, such as the level, survive the write.
        // A file that holds no JSON object is replaced by a new one.
        auto state = readState (statePath);
        if (! state.isObject())
            state = juce::var (new juce::DynamicObject());
        state.getDynamicObject()->setProperty (windowPosKey, getWindowStateAsString());
        writeTextInPlace (statePath, juce::JSON::toString (state, false, 15), false, false, "\r\n");
    }

    clearContentComponent();
    content.reset();
}

// Each program has its own file: "My Host" uses "logging_window_My_Host.json".
juce::File LoggingWindow::getStateFile()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    return KnownFolders::userApplicationData().getChildFile (
        "Tazu/logging_window_" + program.replaceCharacter (' ', '_') + ".json");
}

// Reads "x y w h", in the window's own scaled units, and returns bounds that lie wholly inside one
// display, or else a default placement on the main display.
juce::Rectangle<int> LoggingWindow::boundsFromState (const juce::String& windowPos, float scale, const juce::Array<juce::Rectangle<int>>& userAreas, juce::Rectangle<int> mainUserArea)
{
    auto pieces = juce::StringArray::fromTokens (windowPos, false);
    pieces.trim();
    pieces.removeEmptyStrings();
    // The full-screen mark is dropped, so the window opens at its normal size.
    if (! pieces.isEmpty() && pieces[0] == "fs")
        pieces.remove (0);

    // A number beyond int is no placement.
    const auto x = Tazu::leadingInt (pieces[0]), y = Tazu::leadingInt (pieces[1]);
    const auto w = Tazu::leadingInt (pieces[2]), h = Tazu::leadingInt (pieces[3]);
    juce::Rectangle<int> bounds (x.value_or (0), y.value_or (0), w.value_or (0), h.value_or (0));

    // Missing numbers, or a side below 200, give the default placement, which then has to pass the
    // display check too.
    if (! (x && y && w && h) || bounds.getWidth() < 200 || bounds.getHeight() < 200)
        bounds = { 100, 100, 600, 800 };

    if (scale <= 0.0f)
        scale = 1.0f;

    // Display areas are divided by the scale to match the bounds. A 1920 by 1080 area at scale 1.5
    // counts as 1280 by 720: "100 100 600 500" lies inside and is kept, while "900 100 600 500"
    // would end at 1500 and is moved to the main display.
    for (const auto& area : userAreas)
        if ((area.toFloat() / scale).contains (bounds.toFloat()))
            return bounds;

    const auto main = mainUserArea.toFloat() / scale;
    return { (int) std::floor (main.getX()) + 100, (int) std::floor (main.getY()) + 100, 600, 800 };
}

void LoggingWindow::refresh()
{
    // A long run holds many thousands of lines and refreshes after every burst of them.
    if (logging.windowLevel != readLevel || clearedAt != readClearedAt)
    {
        // Another level or a later clear time changes which old entries belong in the list, so it
        // is rebuilt from the first entry.
        shown.clearQuick();
        entriesRead = 0;
        readLevel = logging.windowLevel;
        readClearedAt = clearedAt;
    }
    const auto added = logging.getEntriesFrom (entriesRead);
    // Counts all entries read, not just those shown, because it is the place in the log to go on
    // from. With 500 read and 20 new ones of which 3 pass the filter, it becomes 520 and shown
    // grows by 3.
    entriesRead += added.size();
    for (const auto& entry : added)
        if (entry.time >= readClearedAt && (int) entry.level >= readLevel)
            shown.add (entry);

    content->list.updateContent();
    if (! shown.isEmpty())
        content->list.scrollToEnsureRowIsOnscreen (shown.size() - 1);
    // After a rebuild the rows can differ while their number is the same, so the list is repainted
    // in any case.
    content->list.repaint();
}

void LoggingWindow::visibilityChanged()
{
    // The native window is made when the window is first shown: made earlier, a hidden
    // window's native one can come up mapped on X11 and take the focus.
    if (isVisible() && ! isOnDesktop())
        addToDesktop();
    juce::DocumentWindow::visibilityChanged();
    // Tells the destructor that there is a position to save.
    shownOnce = true;
}

float LoggingWindow::getDesktopScaleFactor() const
{
    return options.scale * juce::Desktop::getInstance().getGlobalScaleFactor();
}

void LoggingWindow::closeButtonPressed()
{
    // Closing only hides the window, so its lines and position remain for the next time it is
    // shown.
    setVisible (false);
}

void LoggingWindow::clear()
{
    // The log itself is untouched; only the limit that refresh compares with moves. It is in whole
    // seconds, as entry times are.
    clearedAt = juce::Time::currentTimeMillis() / 1000;
    refresh();
}

juce::File LoggingWindow::getSupportFile() const
{
    // "Tazu logging window" gives "Tazu Support Info.txt". A name without the words "logging
    // window" is used unchanged.
    return KnownFolders::desktop().getChildFile (getName().replace ("logging window", "Support Info") + ".txt");
}

bool LoggingWindow::saveToDesktop()
{
    const auto file = getSupportFile();
    if (! file.getParentDirectory().isDirectory())
        return false;
    return writeTextInPlace (file, withoutSecrets (logging.getLogText()), false, false, "\r\n");
}

namespace
{
    // Must be lower case, as they are compared with a lowered line. Their order does not matter: a
    // key has to end at a word edge, so no two can match at the same place.
    const char* const secretKeys[] = { "password", "passwd", "pwd", "set-cookie", "cookie", "access_token", "refresh_token", "token", "sessionid", "session_id", "secret", "api_key", "api-key", "apikey" };

    bool isWordChar (unsigned char c)
    {
        // Underscore and hyphen count as word characters, so "token" does not match inside
        // "access_token", which has its own key. Bytes from 0x80 up are parts of non-ASCII UTF-8
        // characters.
        return std::isalnum (c) != 0 || c == '_' || c == '-' || c >= 0x80;
    }

    bool endsValue (char c)
    {
        return c == '"' || c == '&' || c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

    // One line (UTF-8) with the values after secret keys replaced; keys are ASCII, so a
    // byte-wise scan is exact, and it stays linear in the line's length per key.
    std::string scrubLine (const std::string& line)
    {
        // Lowered byte by byte, so an index into this copy is also valid in the line.
        std::string lower (line);
        for (auto& c : lower)
            c = (char) std::tolower ((unsigned char) c);

        const auto n = line.size();
        if (auto at = lower.find ("authorization"); at != std::string::npos)
        {
            // 13 is the length of "authorization". The rest of the line goes, because such a value
            // can have several words: "Authorization: Basic abc" becomes "Authorization:
            // <removed>".
            auto i = at + 13;
            while (i < n && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i < n && line[i] == ':')
                return line.substr (0, i + 1) + " <removed>";
        }

        std::string out;
        out.reserve (n);
        // Start of the part of the line not yet written to out.
        size_t copied = 0;
        for (size_t i = 0; i < n; ++i)
        {
            // A key may begin only at the start of a word.
            if (i > 0 && isWordChar ((unsigned char) lower[i - 1]))
                continue;

            for (const auto* key : secretKeys)
            {
                const auto keyLength = std::strlen (key);
                if (lower.compare (i, keyLength, key) != 0)
                    continue;

                auto j = i + keyLength;
                if (j < n && isWordChar ((unsigned char) lower[j]))
                    continue;
                // Steps over the closing quote of a JSON key; the opening quote of its value is
                // passed further down, so both quotes stay in the output.
                if (j < n && line[j] == '"')
                    ++j;
                while (j < n && line[j] == ' ')
                    ++j;
                if (j >= n || (line[j] != '=' && line[j] != ':'))
                    continue;
                ++j;
                while (j < n && line[j] == ' ')
                    ++j;
                if (j < n && line[j] == '"')
                    ++j;

                auto end = j;
                while (end < n && ! endsValue (line[end]))
                    ++end;
                // There is nothing to replace when the value is empty.
                if (end == j)
                    continue;

                // In "token=abc&x=1" the value runs from j = 6 to end = 9. "token=" is copied,
                // "<removed>" replaces "abc", and the text from 9 on follows later, giving
                // "token=<removed>&x=1".
                out.append (line, copied, j - copied);
                out += "<removed>";
                copied = end;
                // The loop's own increment then brings i to end, the first character after the
                // value.
                i = end - 1;
                break;
            }
        }
        out.append (line, copied, std::string::npos);
        return out;
    }
} // namespace

// Works line by line and puts the line breaks back, so the number of lines does not change.
juce::String LoggingWindow::withoutSecrets (const juce::String& text)
{
    const auto in = text.toStdString();
    std::string out;
    out.reserve (in.size() + 16);

    size_t start = 0;
    // The bound includes in.size(): text that ends with a line break has one more, empty line,
    // which ends the loop through last.
    while (start <= in.size())
    {
        auto end = in.find ('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = in.size();
        out += scrubLine (in.substr (start, end - start));
        if (last)
            break;
        out += '\n';
        start = end + 1;
    }
    return Utf8Text::toString (out);
}

juce::Colour LoggingWindow::levelBackground (int level)
{
    switch (level)
    {
        case 0:
            return juce::Colour (0xffebfd5a);
        case 2:
            return juce::Colour (0xff43a047);
        case 3:
            return juce::Colour (0xffecbf54);
        case 4:
            return juce::Colour (0xfffc5454);
        // Level 1 and unknown levels get no background; the painter tests for the transparent
        // colour.
        default:
            return juce::Colours::transparentBlack;
    }
}

juce::Colour LoggingWindow::levelText (int level)
{
    return (level == 1 || level == 2) ? juce::Colours::white : juce::Colours::black;
}

juce::String LoggingWindow::rowText (const LogEntry& entry)
{
    // Entry times are in seconds, while juce::Time takes milliseconds.
    return juce::Time (entry.time * 1000).formatted ("%H:%M:%S") + " - " + entry.text;
}

//==============================================================================
LoggingWindow::Content::Content (LoggingWindow& owner) : window (owner)
{
    list.setModel (this);
    list.setRowHeight (window.options.rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, listBackground);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (list);

    for (auto* b : { &clearButton, &saveButton })
    {
        b->setColour (juce::TextButton::textColourOffId, buttonText);
        b->setColour (juce::TextButton::textColourOnId, buttonText);
        addAndMakeVisible (b);
    }

    clearButton.onClick = [this]
    { window.clear(); };
    saveButton.onClick = [this]
    { window.saveToDesktop(); };
}

LoggingWindow::Content::~Content()
{
    // The list is a member and is destroyed after this body, so it must not keep a pointer to a
    // model that is going away.
    list.setModel (nullptr);
}

void LoggingWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
    g.fillAll (juce::Colours::white.withAlpha (0.05f));
}

void LoggingWindow::Content::resized()
{
    auto area = getLocalBounds();
    // The bar is 40 high, or less in a very low window. Reduced by 5 and then 2 on each side, the
    // clear button is 56 by 26 and the save button 116 by 26.
    auto bar = area.removeFromTop (juce::jmin (40, area.getHeight())).reduced (5);
    clearButton.setBounds (bar.removeFromLeft (60).reduced (2));
    saveButton.setBounds (bar.removeFromRight (120).reduced (2));
    list.setBounds (area);
}

int LoggingWindow::Content::getNumRows()
{
    return window.shown.size();
}

void LoggingWindow::Content::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // A ListBox may ask for rows past the end, so the row is checked before it is used.
    if (! juce::isPositiveAndBelow (row, window.shown.size()))
        return;

    const auto& entry = window.shown.getReference (row);
    const auto text = rowText (entry);
    const auto& font = window.options.font;

    const auto background = levelBackground ((int) entry.level);
    if (! background.isTransparent())
    {
        // The text starts at 4, so the extra 8 leaves 4 pixels on each side of it. For a row
        // height of 22 the box is 19 high with 1.5 free above and below.
        const float w = (float) font.getStringWidthFloat (text) + 8.0f;
        g.setColour (background);
        g.fillRoundedRectangle (0.0f, 1.5f, w, (float) window.options.rowHeight - 3.0f, 3.0f);
    }

    g.setColour (levelText ((int) entry.level));
    g.setFont (font);
    g.drawText (text, 4, 0, width - 8, height, juce::Justification::centredLeft, true);
}

juce::String LoggingWindow::Content::getNameForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, window.shown.size()))
        return {};
    return rowText (window.shown.getReference (row));
}

//==============================================================================
namespace
{
    // Display figures for the support information; live on the message thread, the last
    // ones seen there on other threads.
    std::vector<Logging::DisplayInfo> describeDisplays()
    {
        static juce::CriticalSection lock;
        static std::vector<Logging::DisplayInfo> last;

        // Displays are queried only on the message thread, which also stores the result for the
        // others.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            std::vector<Logging::DisplayInfo> now;
            for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
            {
                const auto s = d.scale;
                const auto a = d.totalArea.toDouble();
                // The edges are scaled and rounded before subtracting, so two displays that share
                // an edge at one scale agree on it. An area from 0 to 1280 at scale 1.5 gives a
                // width of 1920 and 150 percent.
                const int left = juce::roundToInt (a.getX() * s), right = juce::roundToInt (a.getRight() * s);
                const int top = juce::roundToInt (a.getY() * s), bottom = juce::roundToInt (a.getBottom() * s);
                now.push_back ({ right - left, bottom - top, juce::roundToInt (s * 100.0) });
            }
            const juce::ScopedLock sl (lock);
            last = now;
            return now;
        }

        // Other threads get a copy, which is empty until the message thread has called this once.
        const juce::ScopedLock sl (lock);
        return last;
    }
} // namespace

namespace
{
    juce::String& logWindowName()
    {
        static juce::String name;
        return name;
    }
} // namespace

void setLogWindowName (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    logWindowName() = name;
    if (auto* log = Logging::getInstanceWithoutCreating())
        if (auto* window = dynamic_cast<LoggingWindow*> (log->getExistingWindow()))
            if (name.isNotEmpty())
                window->setName (name);
}

LoggingWindow& getLogWindow (juce::Component& owner)
{
    auto* log = Logging::getInstance();
    jassert (log != nullptr);

    Logging::setDisplayDescriber (describeDisplays);
    // Called once here so that other threads have figures to return from now on.
    describeDisplays();

    auto* window = log->getWindow ([&owner] (Logging& logging) -> std::unique_ptr<Logging::Window>
                                   {
        LoggingWindow::Options options;
        options.scale = juce::Component::getApproximateScaleFactorForComponent (&owner);
        options.rowHeight = 22;
        // The font is 0.8 of the row height, 17.6 for rows of 22, which leaves room for the level
        // background.
        if (auto* laf = dynamic_cast<LookAndFeel*> (&owner.getLookAndFeel()))
            options.font = laf->getFont (0.8f * 22.0f);
        else
            options.font = juce::Font (0.8f * 22.0f);
        // The window makes its own instance and so does not depend on how long the owner's look
        // and feel lives.
        options.lookAndFeel = [] { return std::make_unique<LookAndFeel>(); };
        auto made = std::make_unique<LoggingWindow> (logging, options);
        if (logWindowName().isNotEmpty())
            made->setName (logWindowName());
        return made; });

    auto* loggingWindow = dynamic_cast<LoggingWindow*> (window);
    jassert (loggingWindow != nullptr);
    return *loggingWindow;
}

} // namespace Tazu
