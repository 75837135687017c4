#pragma once

#include <ProgramDriver.h>
#include <ViewsFixture.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace Journeys
{

using TazuTest::Point;
using TazuTest::primaryGreen;
namespace Spot = TazuTest::Spot;

/** A stand-in desktop notification service on a private session bus; what it was asked
    to show is read back line by line ("notify <id> <app>|<summary>|<body>"). */
class NotificationService
{
public:
    NotificationService (const juce::File& folder);
    ~NotificationService();

    bool ok() const noexcept { return running; }
    juce::String address() const { return busAddress; }
    /** Waits for the next line from the service; empty after the time-out. */
    juce::String nextLine (int timeoutMs);

private:
    struct Reader;
    juce::String busAddress;
    juce::File socketFile;
    juce::ChildProcess bus;
    std::unique_ptr<juce::ChildProcess> server;
    std::unique_ptr<Reader> reader;
    bool running = false;
};

/** A journey on the real program: the demo service, a private home whose families keep
    their content below it, the program's main window, pointer and keyboard, screen. */
class JourneyFixture : public ViewsTest::ViewsFixture
{
public:
    static bool isNear (juce::Colour a, juce::Colour b, int tolerance = 24) { return TazuTest::isNear (a, b, tolerance); }

protected:
    static constexpr const char* demoUser = "demo@dorvo.example";
    static constexpr const char* demoPassword = "dorvo-demo";

    void SetUp() override;
    void TearDown() override;

    /** Starts the program and waits for its main window. */
    bool launch (const juce::StringArray& arguments = {}, std::map<juce::String, juce::String> environment = {});
    /** Starts it signed in from the command line with the demo account and accepts the
        licence agreement; true once the catalogue is shown. */
    bool launchSignedIn (std::map<juce::String, juce::String> environment = {});
    /** Ends the program as the session's end does and waits for it. */
    bool stop();

    /** Ticks the licence agreement and proceeds, once it shows. */
    bool acceptLicence();
    /** Types the account into the sign-in form (once it shows) and signs in. */
    bool signInThroughForm (const juce::String& user, const juce::String& password);
    /** The catalogue has been read and shown (counting runs of the program). */
    bool waitForCatalogue (int occurrence = 1, int timeoutMs = 60000);

    void click (Point p, int button = 1);
    /** Types into the field at the point (it has the keyboard) and waits until the
        field's line shows a change; false when none showed. */
    bool typeText (const juce::String& text, Point field);
    void pressKey (const juce::String& keyName);
    /** Presses a key in an open menu, the program's own window (a pop-up menu) or its main
        window's area (the account menu), and waits until the menu's picture changed: its
        highlight moved. */
    bool pressMenuKey (const juce::String& menu, juce::Rectangle<int> area, const juce::String& keyName = "Down");
    /** Moves through the open account menu to its n-th item (from 1). */
    bool moveInAccountMenu (int item);
    /** Opens the card's menu with a right click and picks its n-th enabled item (from 1). */
    void chooseFromCardMenu (Point card, int item);

    /** The main window's picture and what it shows (see ProgramDriver). */
    juce::Image capture() { return program.capture (window); }
    /** Saves the main window under build/screenshots/journeys/<name>.png. */
    bool screenshot (const juce::String& name);
    bool waitForColour (Point p, juce::Colour colour, bool near = true, int timeoutMs = 30000) { return program.waitForColour (window, p, colour, near, timeoutMs); }
    static std::optional<Point> findPrimaryButton (const juce::Image& image) { return TazuTest::ProgramDriver::findPrimaryButton (image); }
    /** Waits for a dialog with a primary button and presses it (its last button) or,
        with primary false, the first button, which mirrors it about the window's middle. */
    bool answerDialog (bool primary = true, int timeoutMs = 30000);
    bool waitForDialog (int timeoutMs = 30000) { return program.waitForDialog (window, true, timeoutMs); }
    bool waitForNoDialog (int timeoutMs = 30000) { return program.waitForDialog (window, false, timeoutMs); }
    bool waitForMenu (bool shown = true, int timeoutMs = 15000) { return program.waitForMenu (shown, timeoutMs); }
    /** A menu that the program draws inside its window, such as the account menu, shows
        as a change of the area. */
    bool waitForChange (juce::Rectangle<int> area, const juce::Image& before, int timeoutMs = 15000) { return program.waitForChange (window, area, before, timeoutMs); }
    /** Opens the account menu with a click on the avatar, once it shows. */
    bool openAccountMenu();
    /** Where the open account menu lies in the window, below the avatar. */
    static juce::Rectangle<int> accountMenuArea() { return { Spot::avatar.x - 260, Spot::avatar.y + 25, 290, 330 }; }
    /** Waits until the card's icon has been drawn: the middle of its tile no longer shows
        the tile's background, as it does until the icon has arrived. */
    bool waitForIcon (Point card, int timeoutMs = 30000);
    static bool waitUntil (std::function<bool()> predicate, int timeoutMs = 60000) { return TazuTest::waitUntil (std::move (predicate), timeoutMs); }

    // Disk and state.
    juce::File libraryOf (const juce::String& family) const;
    /** Where a listed "$family$/..." name lands. */
    juce::File onDisk (const std::string& listedName);
    /** Names of the product's listed content files that are missing or differ in size or
        CRC-32C from the listing; empty when all are as listed. */
    juce::StringArray wrongFiles (int productId);
    /** Content files the product's listing names that exist on disk. */
    int presentFiles (int productId);
    /** The product's stored status in the state file (-1 when absent). */
    int storedStatus (int productId) const;
    bool waitForLogCount (const juce::String& text, int occurrences, int timeoutMs = 60000) const
    {
        return program.waitForLog (text, timeoutMs, occurrences);
    }

    TazuTest::TempFolder folder;
    TazuTest::ProgramDriver program { juce::File (TAZU_DORVO_EXECUTABLE), folder / "home" };
    juce::String window;
};

} // namespace Journeys
