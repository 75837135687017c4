#include "JourneyDriver.h"

#include <Crc32c.h>

#include <gtest/gtest.h>

#include <csignal>

namespace Journeys
{

// ---------------------------------------------------------------------------------------

struct NotificationService::Reader : juce::Thread
{
    explicit Reader (juce::ChildProcess& p) : juce::Thread ("notification reader"), process (p) { startThread(); }
    ~Reader() override { stopThread (2000); }

    void run() override
    {
        juce::String line;
        char c = 0;
        while (! threadShouldExit() && process.readProcessOutput (&c, 1) == 1)
        {
            if (c != '\n')
            {
                line << c;
                continue;
            }
            const juce::ScopedLock sl (lock);
            lines.add (line);
            line.clear();
        }
    }

    juce::ChildProcess& process;
    juce::CriticalSection lock;
    juce::StringArray lines;
};

NotificationService::NotificationService (const juce::File& folder)
{
#ifdef TAZU_FAKE_NOTIFICATION_SERVER
    // A socket path must stay within 108 bytes: the bus lives in the system's temporary
    // folder under a name of its own.
    juce::ignoreUnused (folder);
    socketFile = juce::File ("/tmp").getNonexistentChildFile ("tazu-journey-bus", {}, false);
    const auto socket = socketFile;
    busAddress = "unix:path=" + socket.getFullPathName();
    if (! bus.start (juce::StringArray { "/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress }, 0))
        return;
    for (int i = 0; i < 200 && ! socket.exists(); ++i)
        juce::Thread::sleep (25);

    // The server finds the bus through this process's environment; the program gets it
    // through the driver's environment.
    setenv ("DBUS_SESSION_BUS_ADDRESS", busAddress.toRawUTF8(), 1);
    server = std::make_unique<juce::ChildProcess>();
    if (! server->start (TAZU_FAKE_NOTIFICATION_SERVER))
        return;
    reader = std::make_unique<Reader> (*server);
    running = nextLine (10000) == "ready";
#else
    juce::ignoreUnused (folder);
#endif
}

NotificationService::~NotificationService()
{
    if (server != nullptr)
        server->kill();
    reader.reset();
    bus.kill();
    socketFile.deleteFile();
    unsetenv ("DBUS_SESSION_BUS_ADDRESS");
}

juce::String NotificationService::nextLine (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (reader != nullptr)
    {
        {
            const juce::ScopedLock sl (reader->lock);
            if (! reader->lines.isEmpty())
            {
                const auto line = reader->lines[0];
                reader->lines.remove (0);
                return line;
            }
        }
        if (juce::Time::getMillisecondCounter() > end)
            break;
        juce::Thread::sleep (25);
    }
    return {};
}

// ---------------------------------------------------------------------------------------

void JourneyFixture::SetUp()
{
    ViewsFixture::SetUp();
    for (const auto& family : service()->catalogue().families)
        program.setLibraryFolder (family.name, libraryOf (family.name));
}

void JourneyFixture::TearDown()
{
    if (program.isRunning())
    {
        program.kill();
        program.waitForExit (5000);
    }
    ViewsFixture::TearDown();
}

bool JourneyFixture::launch (const juce::StringArray& arguments, std::map<juce::String, juce::String> environment)
{
    if (! program.start (arguments, std::nullopt, environment))
        return false;
    window = program.waitForWindow ("^Tazu Dorvo 3\\.1\\.8$", 60000);
    return window.isNotEmpty();
}

bool JourneyFixture::launchSignedIn (std::map<juce::String, juce::String> environment)
{
    return launch ({ "--username", juce::String (service().username()), "--password", juce::String (service().password()) }, std::move (environment))
           && acceptLicence() && waitForCatalogue();
}

bool JourneyFixture::stop()
{
    program.terminate();
    if (program.waitForExit (10000))
        return true;
    // Work still queued: the session's end asks like a quit does ("Continue | Exit"), and
    // a running installer is only a notice to wait, after which the session asks again.
    screenshot ("stop-asked");
    for (int attempt = 0; attempt < 6; ++attempt)
    {
        if (waitForDialog (5000))
            answerDialog (true, 5000);
        if (program.waitForExit (10000))
            return true;
        program.terminate();
    }
    screenshot ("stop-stuck");
    return false;
}

bool JourneyFixture::acceptLicence()
{
    if (! waitForColour (Spot::eulaProceed, primaryGreen))
        return false;
    click (Spot::eulaTick);
    click (Spot::eulaProceed);
    return waitForColour (Spot::eulaProceed, primaryGreen, false, 10000);
}

bool JourneyFixture::signInThroughForm (const juce::String& user, const juce::String& password)
{
    if (! waitForColour (Spot::signIn, primaryGreen))
        return false;
    // Typed keys can be lost or doubled on a busy server: fields are cleared and typed
    // again when a sign-in fails.
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        click (Spot::email);
        pressKey ("ctrl+a");
        pressKey ("BackSpace");
        const bool typed = typeText (user, Spot::email);
        click (Spot::password);
        pressKey ("ctrl+a");
        pressKey ("BackSpace");
        if (! (typeText (password, Spot::password) && typed))
            continue;
        pressKey ("Return");
        const auto end = juce::Time::getMillisecondCounter() + 30000;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (program.logText().contains ("Sign in failed"))
                break;
            if (waitForColour (Spot::signIn, primaryGreen, false, 500))
                return true;
        }
        if (! program.logText().contains ("Sign in failed"))
            return false;
        waitForColour (Spot::signIn, primaryGreen, true, 10000);
    }
    return false;
}

bool JourneyFixture::waitForCatalogue (int occurrence, int timeoutMs)
{
    if (! program.waitForLog ("Start up time:", timeoutMs, occurrence))
        return false;
    // The sidebar selects the family once the views are built; clicks before that land
    // on the loading screen.
    if (! waitForColour (Spot::family[0], TazuTest::selectedFamily, true, 30000))
        return false;
    // The grid is laid out and drawn once the first card's icon shows.
    return waitForIcon (Spot::card[0]);
}

bool JourneyFixture::waitForIcon (Point card, int timeoutMs)
{
    const Point tile { card.x - 58, card.y - 60 };
    return waitUntil ([&]
                      {
                          const auto image = capture();
                          return image.isValid() && image.getBounds().contains (card.x, card.y)
                                 && ! isNear (image.getPixelAt (card.x, card.y), image.getPixelAt (tile.x, tile.y), 16); },
                      timeoutMs);
}

void JourneyFixture::click (Point p, int button)
{
    // The framework sends a press to the component it last saw the pointer over: the
    // program must have taken the move first, which nothing on screen shows, hence the
    // pause. What the click does is waited for by the caller.
    using D = TazuTest::ProgramDriver;
    D::run ({ "xdotool", "mousemove", "--window", window, juce::String (p.x), juce::String (p.y) });
    juce::Thread::sleep (120);
    D::run ({ "xdotool", "click", juce::String (button) });
}

bool JourneyFixture::typeText (const juce::String& text, Point field)
{
    // One key at a time, in order; the field's line shows the text once the program has
    // taken the keys.
    using D = TazuTest::ProgramDriver;
    const juce::Rectangle<int> line (field.x - 400, field.y - 12, 800, 24);
    const auto before = capture();
    D::run ({ "xdotool", "windowfocus", "--sync", window });
    for (auto c : text)
        D::run ({ "xdotool", "type", "--delay", "0", juce::String::charToString (c) });
    return text.isEmpty() || waitForChange (line, before, 15000);
}

void JourneyFixture::pressKey (const juce::String& keyName)
{
    TazuTest::ProgramDriver::key (window, keyName);
}

bool JourneyFixture::pressMenuKey (const juce::String& menu, juce::Rectangle<int> area, const juce::String& keyName)
{
    const auto before = program.capture (menu);
    TazuTest::ProgramDriver::run ({ "xdotool", "key", keyName });
    return program.waitForChange (menu, area, before, 15000);
}

bool JourneyFixture::moveInAccountMenu (int item)
{
    for (int i = 0; i < item; ++i)
        if (! pressMenuKey (window, accountMenuArea()))
            return false;
    return true;
}

void JourneyFixture::chooseFromCardMenu (Point card, int item)
{
    click (card, 3);
    // The menu takes the keyboard once it shows; the first Down highlights its first
    // enabled item.
    ASSERT_TRUE (waitForMenu()) << "the card's menu did not open";
    const auto windows = program.visibleWindows();
    juce::String menu;
    for (const auto& w : windows)
        if (w != window)
            menu = w;
    ASSERT_TRUE (menu.isNotEmpty()) << "the card's menu has no window";
    const auto size = TazuTest::ProgramDriver::geometryOf (menu);
    for (int i = 0; i < item; ++i)
        ASSERT_TRUE (pressMenuKey (menu, { 0, 0, size.width, size.height })) << "Down did not move in the card's menu";
    TazuTest::ProgramDriver::run ({ "xdotool", "key", "Return" });
    ASSERT_TRUE (waitForMenu (false)) << "the card's menu did not close";
}

bool JourneyFixture::screenshot (const juce::String& name)
{
    return TazuTest::ProgramDriver::screenshot (window, juce::File (TAZU_JOURNEY_SCREENSHOTS).getChildFile (name + ".png"));
}

bool JourneyFixture::answerDialog (bool primary, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        const auto image = capture();
        if (const auto button = image.isValid() ? findPrimaryButton (image) : std::nullopt)
        {
            click (primary ? *button : Point { image.getWidth() - button->x, button->y });
            return true;
        }
        if (juce::Time::getMillisecondCounter() > end || ! program.isRunning())
            return false;
        juce::Thread::sleep (100);
    }
}

bool JourneyFixture::openAccountMenu()
{
    // The menu opens inside the window, below the avatar, and takes the keyboard once it
    // shows.
    const auto before = capture();
    const juce::Rectangle<int> menu { Spot::avatar.x - 120, Spot::avatar.y + 40, 150, 60 };
    click (Spot::avatar);
    if (waitForChange (menu, before, 8000))
        return true;
    // On a busy machine the press can reach the program before the move that puts the
    // pointer over the avatar: that click changed nothing.
    click (Spot::avatar);
    return waitForChange (menu, before);
}

// ---------------------------------------------------------------------------------------

juce::File JourneyFixture::libraryOf (const juce::String& family) const
{
    return program.home().getChildFile ("Libraries").getChildFile (family);
}

juce::File JourneyFixture::onDisk (const std::string& listedName)
{
    const auto name = juce::String (listedName);
    const auto key = name.fromFirstOccurrenceOf ("$", false, false).upToFirstOccurrenceOf ("$", false, false);
    for (const auto& family : service()->catalogue().families)
        if (juce::String (family.name).equalsIgnoreCase (key))
            return libraryOf (family.name).getChildFile (name.fromFirstOccurrenceOf ("$/", false, false));
    return {};
}

juce::StringArray JourneyFixture::wrongFiles (int productId)
{
    juce::StringArray wrong;
    for (const auto& listed : service()->fileList (productId))
    {
        if (listed.installer)
            continue;
        juce::MemoryBlock bytes;
        const auto file = onDisk (listed.name);
        if (! file.loadFileAsData (bytes) || bytes.getSize() != listed.size || crc32c (bytes) != listed.crc32c)
            wrong.add (listed.name);
    }
    return wrong;
}

int JourneyFixture::presentFiles (int productId)
{
    int present = 0;
    for (const auto& listed : service()->fileList (productId))
        if (! listed.installer && onDisk (listed.name).existsAsFile())
            ++present;
    return present;
}

int JourneyFixture::storedStatus (int productId) const
{
    const auto state = juce::JSON::parse (program.dataFolder().getChildFile ("lastKnownState.json"));
    if (auto* entries = state.getArray())
        for (const auto& entry : *entries)
            if ((int) entry["id"] == productId)
                return (int) entry["status"];
    return -1;
}

} // namespace Journeys
