#include "MainWindow.h"

#include "AppInfo.h"
#include "MainComponent.h"
#include "UserContentMove.h"
#include <DecimalText.h>
#include <SettingsKeys.h>

#include <platform/PrivateFiles.h>
#include <platform/WindowCorners.h>

#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
/** Creates the data folder (private to the user) when missing, or tightens it (a failure
    is ignored), and names its settings file. */
juce::File settingsFileInCreatedDataFolder()
{
    Tazu::PrivateFiles::prepareApplicationDataFolder();
    return AppInfo::applicationDataFolder().getChildFile ("settings.json");
}
} // namespace

DorvoApplication::MainWindow::MainWindow (const juce::String& title, GUI_LookAndFeel& lookAndFeel)
    : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::allButtons, true),
      juce::ComponentMovementWatcher (this),
      settings (settingsFileInCreatedDataFolder())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache(); // fonts made before now used the old default face

    if (! Tazu::Settings::read (settings, Tazu::Settings::movedUserContent))
    {
        moveUserContent (AppInfo::applicationDataFolder());
        userContentMoveUnsaved = true;
    }

    auto* main = new MainComponent (settings);
    setContentOwned (main, true);
    // The mark is a durable save (a flush to the disk): it waits for the first frame.
    if (userContentMoveUnsaved)
        main->afterFirstFrame ([this]
                               { saveUserContentMoved(); });

    setResizable (true, false);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (titleBarHeight);
    applyResizeLimits();
    restorePlacement();

    tooltipWindow->setOpaque (false);
    setVisible (true);
}

DorvoApplication::MainWindow::~MainWindow()
{
    clearContentComponent();
    saveUserContentMoved();
    settings.setStdString (Tazu::Settings::windowPos.path.toRawUTF8(), getWindowStateAsString().toStdString());
    settings.save();
}

void DorvoApplication::MainWindow::saveUserContentMoved()
{
    if (std::exchange (userContentMoveUnsaved, false))
        Tazu::Settings::write (settings, Tazu::Settings::movedUserContent, true);
}

int DorvoApplication::MainWindow::minimumWidth() const
{
    auto width = minimumContentWidth;
    if (auto* peer = getPeer())
        if (const auto frame = peer->getFrameSizeIfPresent())
            width += frame->getLeftAndRight();
    return width;
}

void DorvoApplication::MainWindow::applyResizeLimits()
{
    setResizeLimits (minimumWidth(), minimumHeight, 10000, 10000);
}

juce::Rectangle<int> DorvoApplication::MainWindow::getDefaultSize() const
{
    auto height = 972;
    if (auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        height = juce::roundToInt (0.9f * (float) primary->userArea.getHeight());
    return { minimumWidth(), height };
}

namespace
{
/** The bounds of a window-state string ("[fs ]x y w h[ frame t l b r]"); empty when unreadable. */
juce::Rectangle<int> boundsOfWindowState (const juce::String& state)
{
    auto tokens = juce::StringArray::fromTokens (state, false);
    tokens.removeEmptyStrings();
    tokens.trim();
    const int first = tokens[0].startsWithIgnoreCase ("fs") ? 1 : 0;
    if (tokens.size() < first + 4)
        return {};

    // The framework reads every number of the state with getIntValue (atoi, undefined
    // beyond int): a number beyond int, a frame beyond any window's, or edges that int
    // cannot hold make no placement.
    std::vector<juce::int64> numbers;
    for (int i = first; i < tokens.size(); ++i)
    {
        if (i == first + 4 && tokens[i] == "frame")
            continue;
        const auto number = Tazu::leadingInt (tokens[i]);
        if (! number.has_value() || (i > first + 4 && std::abs ((juce::int64) *number) > 0xffff))
            return {};
        numbers.push_back (*number);
    }
    const auto int64Max = (juce::int64) std::numeric_limits<int>::max();
    if (numbers[0] + numbers[2] > int64Max || numbers[1] + numbers[3] > int64Max)
        return {};
    return { (int) numbers[0], (int) numbers[1], (int) numbers[2], (int) numbers[3] };
}

bool isWhollyOnADisplay (juce::Rectangle<int> bounds)
{
    if (bounds.isEmpty())
        return false;
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.userArea.contains (bounds))
            return true;
    return false;
}
} // namespace

void DorvoApplication::MainWindow::restorePlacement()
{
    const auto defaultSize = getDefaultSize();
    const auto stored = juce::String::fromUTF8 (settings.getStdString (Tazu::Settings::windowPos.path.toRawUTF8(), "").c_str());

    // The framework would pull a placement on a display that has gone back onto the
    // screen at its old size; such a placement opens centred at the default size instead.
    const auto storedBounds = boundsOfWindowState (stored);
    bool restored = false;
    if (isWhollyOnADisplay (storedBounds))
    {
        // A maximised placement keeps its normal bounds only when the window has them
        // before it is maximised; until now it has the content's size.
        setBounds (storedBounds);
        restored = restoreWindowStateFromString (stored);
    }

    if (! restored || ! isWhollyOnADisplay (getBounds()))
    {
        if (isFullScreen())
            setFullScreen (false);
        centreWithSize (defaultSize.getWidth(), defaultSize.getHeight());
    }
}

void DorvoApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void DorvoApplication::MainWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();
    applyCornerPreference();
}

void DorvoApplication::MainWindow::componentPeerChanged()
{
    applyResizeLimits();
    applyCornerPreference();
}

void DorvoApplication::MainWindow::applyCornerPreference()
{
    auto* peer = getPeer();
    if (peer == nullptr || ! Tazu::WindowCorners::isAvailable())
        return;

    Tazu::WindowCorners::apply (peer->getNativeHandle(),
                                isUsingNativeTitleBar() ? Tazu::WindowCorners::Preference::doNotRound
                                                        : Tazu::WindowCorners::Preference::round);
}
