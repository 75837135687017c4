/*
 * Opens real main windows on the private X server and checks their size, stored placement,
 * first-start work and link to the log window. Tests prepare settings.json or older content in the
 * data folder, open a window, and often destroy it to see what its closing saved. Settings are
 * then read through a new JsonFile, so that the check sees the disk. Reopening a window afterwards
 * shows whether the stored state is taken up again.
 */
#include "AppTestSupport.h"

#include <AppLog.h>
#include <LoggingWindow.h>
#include <MainComponent.h>
#include <MainWindow.h>
#include <MenuItemPress.h>
#include <SettingsKeys.h>
#include <controller/AccountMenu.h>

#include <cmath>

namespace
{
class MainWindowTest : public AppTest::Fixture
{
protected:
    // Runs the message loop until the window shows, for at most 5 seconds. The window is returned
    // even if it has not shown by then.
    std::unique_ptr<DorvoApplication::MainWindow> open()
    {
        auto window = std::make_unique<DorvoApplication::MainWindow> ("Tazu Dorvo 3.1.8", lookAndFeel);
        TazuTest::pumpUntil ([&]
                             { return window->isShowing(); },
                             5000);
        return window;
    }

    static void storeSettings (const juce::String& json)
    {
        // create() also makes the missing parent folder, which the fixture has deleted before the
        // test.
        ASSERT_TRUE (dataFile ("settings.json").create().wasOk());
        ASSERT_TRUE (dataFile ("settings.json").replaceWithText (json));
    }

    static juce::String storedWindowPos()
    {
        Tazu::JsonFile settings (dataFile ("settings.json"));
        return Tazu::Settings::read (settings, Tazu::Settings::windowPos);
    }

    static juce::Rectangle<int> primaryUserArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    // Outlives the windows, which are locals of the tests, and is withdrawn as the default by the
    // base TearDown before it is destroyed.
    GUI_LookAndFeel lookAndFeel;
};

// The width that the window system's frame adds on the left and right together. It is 0 when there
// is no native window or its frame size is not known.
int frameWidth (juce::Component& window)
{
    if (auto* peer = window.getPeer())
        if (auto frame = peer->getFrameSizeIfPresent())
            return frame->getLeftAndRight();
    return 0;
}
} // namespace

TEST_F (MainWindowTest, OpensEmptyCentredAtTheDefaultSizeWithItsLimits)
{
    auto window = open();
    ASSERT_TRUE (window->isShowing());
    EXPECT_EQ (window->getName(), "Tazu Dorvo 3.1.8");
    EXPECT_FALSE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getTitleBarHeight(), 26);
    EXPECT_NE (dynamic_cast<MainComponent*> (window->getContentComponent()), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);

    const auto expectedWidth = 1113 + frameWidth (*window);
    // Nine tenths of the usable height, rounded: an area 1080 pixels high gives 972.
    const auto expectedHeight = (int) std::lround (0.9f * (float) primaryUserArea().getHeight());
    EXPECT_EQ (window->getWidth(), expectedWidth);
    EXPECT_EQ (window->getHeight(), expectedHeight);
    // One pixel of tolerance, since an odd difference in size cannot be split evenly between both
    // sides.
    EXPECT_NEAR (window->getBounds().getCentreX(), primaryUserArea().getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), primaryUserArea().getCentreY(), 1);

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), expectedWidth);
    EXPECT_EQ (limits->getMinimumHeight(), 600);
    EXPECT_EQ (limits->getMaximumWidth(), 10000);
    // Asks for less than both minimums, so each side is raised to its own limit: 400 x 300 becomes
    // the expected width by 600.
    window->setBoundsConstrained ({ 10, 10, 400, 300 });
    EXPECT_EQ (window->getWidth(), expectedWidth);
    EXPECT_EQ (window->getHeight(), 600);

    // The content started the log in the data folder.
    EXPECT_EQ (Tazu::Logging::getInstance()->getLogFile().getParentDirectory(), dataFile ("log"));
    EXPECT_EQ (Tazu::Logging::getInstance()->creator, "Tazu Dorvo 3.1.8");
}

TEST_F (MainWindowTest, WindowPositionRoundTripsThroughARealWindow)
{
    // Larger than the minimum size, so the limits leave it alone. Its right edge at 1500 and
    // bottom edge at 950 also fit a display of 1920 x 1080.
    const juce::Rectangle<int> placed { 200, 150, 1300, 800 };
    {
        auto window = open();
        window->setBounds (placed);
        // The window system may apply the new bounds with a delay, so messages run until they are
        // in place.
        TazuTest::pumpUntil ([&]
                             { return window->getBounds() == placed; },
                             2000);
        ASSERT_EQ (window->getBounds(), placed);
    }
    // Read after the block has destroyed the window, so that a save at the close is included. Only
    // the start is compared, because details of the frame may follow the four numbers.
    EXPECT_TRUE (storedWindowPos().startsWith ("200 150 1300 800")) << storedWindowPos();

    auto window = open();
    EXPECT_EQ (window->getBounds(), placed);
}

TEST_F (MainWindowTest, APlacementOffEveryDisplayIsCentredAtTheDefaultSize)
{
    const auto area = primaryUserArea();
    // The second placement leaves a strip 100 pixels wide on the display, which is not enough to
    // keep it. 2147483000 fits an int by itself, but its right edge, 2147483000 + 1300 =
    // 2147484300, lies past the largest int, 2147483647.
    for (auto stored : { juce::String ("5000 4000 1300 800"),
                         juce::String (area.getRight() - 100) + " 100 1300 800",
                         juce::String ("-3000 -3000 1200 700"),
                         juce::String ("not a placement"),
                         // Numbers beyond int (atoi cut the first to 200) or edges
                         // beyond it, and a frame no window has.
                         juce::String ("4294967496 150 1300 800"),
                         juce::String ("-2147483648 150 1300 800"),
                         juce::String ("2147483000 150 1300 800"),
                         juce::String ("200 150 1300 800 frame 0 -2147483648 0 0") })
    {
        // The stored mark says that the first start is over, so the copying of older content plays
        // no part here. Each pass replaces the settings that the previous window left.
        storeSettings ("{\"windowPos\": \"" + stored + "\", \"movedUserContent\": true}");
        auto window = open();
        EXPECT_EQ (window->getBounds().getWidth(), 1113 + frameWidth (*window)) << stored;
        EXPECT_NEAR (window->getBounds().getCentreX(), area.getCentreX(), 1) << stored;
        EXPECT_NEAR (window->getBounds().getCentreY(), area.getCentreY(), 1) << stored;
        EXPECT_TRUE (area.contains (window->getBounds())) << stored;
    }
}

TEST_F (MainWindowTest, AMaximisedWindowReopensMaximised)
{
    // The "fs" in front marks a maximised window; the numbers after it are the bounds it returns
    // to when restored.
    storeSettings ("{\"windowPos\": \"fs 100 100 1200 700\", \"movedUserContent\": true}");
    {
        auto window = open();
        EXPECT_TRUE (window->isFullScreen());
        // The window has handled what the window system sent after the change.
        ASSERT_TRUE (TazuTest::movePointerOnto (*window, window->getLocalBounds().getCentre())) << "the window never saw the pointer";
        // Checked a second time, because an event that arrives late from the window system could
        // have undone the state.
        EXPECT_TRUE (window->isFullScreen());
    }
    EXPECT_TRUE (storedWindowPos().startsWith ("fs ")) << storedWindowPos();
    auto window = open();
    EXPECT_TRUE (window->isFullScreen());
}

TEST_F (MainWindowTest, TheFirstStartMarkIsSavedAfterTheFirstFrameOrAtTheClose)
{
    // Opens the file anew on each call, so that it reports what has been saved and not what the
    // window holds in memory.
    const auto marked = []
    {
        Tazu::JsonFile settings (dataFile ("settings.json"));
        return Tazu::Settings::read (settings, Tazu::Settings::movedUserContent);
    };

    // Made directly and not through open(), which runs messages and could let the first frame
    // appear before the check below.
    auto window = std::make_unique<DorvoApplication::MainWindow> ("Tazu Dorvo 3.1.8", lookAndFeel);
    EXPECT_FALSE (marked()) << "saved (flushed to the disk) before the first frame";
    EXPECT_TRUE (TazuTest::pumpUntil (marked, 10000));
    window.reset();

    // Closed before its first frame: the window's end saves it.
    ASSERT_TRUE (dataFile ("settings.json").deleteFile());
    // With the file gone, this counts as a first start again. No messages run between making and
    // destroying the window, so only its end can save the mark.
    window = std::make_unique<DorvoApplication::MainWindow> ("Tazu Dorvo 3.1.8", lookAndFeel);
    window.reset();
    EXPECT_TRUE (marked());
}

TEST_F (MainWindowTest, OlderUserContentIsCopiedOnlyAtTheFirstStart)
{
    // A folder named with 32 times the letter f, directly in the data folder. Its content is
    // expected one level higher: a/b.txt inside it turns up as a/b.txt in the data folder.
    const auto legacy = dataFile (juce::String::repeatedString ("f", 32));
    ASSERT_TRUE (legacy.getChildFile ("a/b.txt").create().wasOk());
    ASSERT_TRUE (legacy.getChildFile ("a/b.txt").replaceWithText ("user content"));

    {
        auto window = open();
    }
    EXPECT_EQ (dataFile ("a/b.txt").loadFileAsString(), "user content");
    EXPECT_TRUE (legacy.getChildFile ("a/b.txt").existsAsFile()); // nothing deleted
    {
        Tazu::JsonFile settings (dataFile ("settings.json"));
        EXPECT_TRUE (Tazu::Settings::read (settings, Tazu::Settings::movedUserContent));
    }

    // Added once the mark is stored: a second copy run would bring this file up into the data
    // folder.
    ASSERT_TRUE (legacy.getChildFile ("new.txt").replaceWithText ("later"));
    {
        auto window = open();
    }
    EXPECT_FALSE (dataFile ("new.txt").exists());
}

TEST_F (MainWindowTest, SupportTextDescribesTheDisplaysInPhysicalPixels)
{
    AppLog::installDisplayDescriber();
    const auto info = Tazu::Logging::getInstance()->getSupportInfo();
    // The describer is shared by the whole process, so it is removed before later tests ask for
    // support text.
    Tazu::Logging::setDisplayDescriber (nullptr);
    // The line breaks on both sides make sure that this is a complete line of the text.
    EXPECT_TRUE (info.contains ("\r\nDisplay:   1920 x 1080 @ 100%\r\n")) << info;
}

TEST_F (MainWindowTest, TheLogWindowIsMadeByTheAccountMenuWithEveryEarlierLine)
{
    auto window = open();
    auto* main = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (main, nullptr);
    auto* log = Tazu::Logging::getInstance();
    EXPECT_EQ (log->getExistingWindow(), nullptr) << "no log window before it is asked for";
    // Taken before the menu opens, as the list that the new window has to begin with.
    const auto earlier = log->getEntries();
    ASSERT_FALSE (earlier.isEmpty()) << "the start-up logs";

    // The avatar's click makes the account menu, and the log window with it.
    main->showAccountMenu();
    // The menu appears through the message loop; a modal component is the sign that it is open.
    ASSERT_TRUE (TazuTest::pumpUntil ([]
                                      { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                      3000));
    auto* logWindow = dynamic_cast<Tazu::LoggingWindow*> (log->getExistingWindow());
    ASSERT_NE (logWindow, nullptr);
    EXPECT_EQ (logWindow->getName(), "Tazu Dorvo logging window");
    EXPECT_FALSE (logWindow->isVisible());
    // The window may list more lines than before, as opening the menu can log some itself. The
    // check also keeps the index below within range.
    ASSERT_GE (logWindow->getShownEntries().size(), earlier.size());
    for (int i = 0; i < earlier.size(); ++i)
        EXPECT_EQ (logWindow->getShownEntries()[i].text, earlier[i].text);

    ASSERT_TRUE (TazuTest::pressMenuItem ("Show log window"));
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return logWindow->isVisible(); },
                                      3000));
    main->showAccountMenu(); // again: the same menu, no second log window
    ASSERT_TRUE (TazuTest::pumpUntil ([]
                                      { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                                      3000));
    // The same pointer as before shows that the second menu reused the existing window.
    EXPECT_EQ (log->getExistingWindow(), logWindow);
    // Closes the menu opened last, so that it does not stay modal beyond this test.
    juce::PopupMenu::dismissAllActiveMenus();
}
