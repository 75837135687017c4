// The window as the user sees it around the content: title bar, sidebar for the demo
// catalogue (one family with an update, downloads running) and the avatar, grabbed from
// the X server into build/screenshots/.

#include "SidebarFixture.h"

#include "views/common/GUI_Avatar.h"
#include "views/style/GUI_Background.h"
#include "views/style/GuiPalette.h"

namespace
{
/** The main component's frame around the sidebar: sidebar strip, content colour, the
    background glow and the avatar at the top right. */
class Frame : public juce::Component
{
public:
    // The order of adding is the order of drawing: the background lies behind the sidebar and the
    // avatar. Being opaque, the frame has to fill its whole area in paint.
    explicit Frame (GUI_Sidebar& sidebarIn) : sidebar (sidebarIn)
    {
        setOpaque (true);
        addAndMakeVisible (background);
        addAndMakeVisible (sidebar);
        avatar.setSize (49, 49);
        addAndMakeVisible (avatar);
    }

    void paint (juce::Graphics& g) override
    {
        // The same limit as in resized, so the painted strip and the sidebar agree in narrow
        // windows too. At a width of 1000 the strip takes 168 pixels and the content the other
        // 832.
        const int s = juce::jmin (168, getWidth());
        g.setColour (GuiPalette::sidebarBackground);
        // Reaches one pixel past the strip on all sides; the content fill that follows covers the
        // excess on the right.
        g.fillRect (-1, -1, s + 2, getHeight() + 2);
        g.setColour (GuiPalette::contentBackground);
        g.fillRect (s, 0, getWidth() - s, getHeight());
    }

    void resized() override
    {
        // At a width of 1000 the right edge of the 49-pixel avatar is at 944 and its left edge at
        // 895.
        avatar.setTopRightPosition (getWidth() - 56, 21);
        sidebar.setBounds (0, 0, juce::jmin (168, getWidth()), getHeight());
    }

    // Only a reference: the fixture owns the sidebar and still needs it after the frame is gone.
    GUI_Sidebar& sidebar;
    GUI_Background background;
    GUI_Avatar avatar;
};

class Window : public juce::DocumentWindow
{
public:
    explicit Window (juce::Component& content)
        : juce::DocumentWindow ("Tazu Dorvo 3.1.8", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        // JUCE draws the title bar itself, so its colour is known and can be checked in the
        // screenshot.
        setUsingNativeTitleBar (false);
        setTitleBarHeight (26);
        setResizable (true, false);
        // The window does not own the frame, and the false keeps it from taking the content's
        // size; setBounds decides that.
        setContentNonOwned (&content, false);
        setBounds (40, 30, 1113, 800);
        setVisible (true);
    }
    // Closing does nothing; the window lasts as long as the test's scope.
    void closeButtonPressed() override {}
};
} // namespace

TEST_F (SidebarTest, ScreenshotOfTheWindowWithTheDemoCatalogue)
{
    Frame frame (*sidebar);
    Window window (frame);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return window.isShowing(); }));

    // The order matters: the refresh creates the products, the next call sets them all to
    // download, and only then can one be marked as an update without being overwritten.
    refreshAndWait();
    markAllNotInstalled();
    setStatus (110104, product::Instance::update); // a Welko expansion has an update
    frame.avatar.loadPicture();

    // Trickles file downloads at 20000 bytes per second, so they are still in the queue while the
    // screen is grabbed. It has to be in place before the downloads are queued.
    TazuService::Fault slow;
    slow.path = "/files/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 20000;
    service->addFault (slow);
    for (int id : { 120101, 120103, 130101, 130102 })
        manager->queueDownload (id, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->lastQueueSize >= 4; }));

    // The screen shows the sidebar's state once its repaints reached the server: Welko's
    // update dot and the queue's count badge.
    const auto screen = ViewTest::grabScreenShowing ([&] (const juce::Image& shown)
                                                     {
                                                         auto& queueButton = sidebar->getQueueButton();
                                                         // The badge's bounds depend on its text, so they are
                                                         // computed anew from the current count for each
                                                         // grab.
                                                         const auto badgeArea = queueButton.badgeBounds (juce::String (formatter->lastQueueSize));
                                                         // (127, 19) is the middle of the update dot within a
                                                         // family button. Screen positions are used because
                                                         // the grabbed image covers the whole screen.
                                                         const auto dot = sidebar->getFamilyButtons()[2]->getScreenPosition() + juce::Point<int> (127, 19);
                                                         // Two pixels inside the badge's left edge, at half
                                                         // its height, to hit its fill rather than the
                                                         // digits.
                                                         const auto badgeSpot = queueButton.getScreenPosition() + juce::Point<int> ((int) badgeArea.getX() + 2, (int) badgeArea.getCentreY());
                                                         return ViewTest::colourDistance (shown.getPixelAt (dot.x, dot.y), GuiPalette::notice) <= 3
                                                                && ViewTest::colourDistance (shown.getPixelAt (badgeSpot.x, badgeSpot.y), GuiPalette::navButtonText) <= 3; });
    ASSERT_TRUE (screen.isValid()) << "the screen never showed the update dot and the count badge";
    // From here on coordinates count from the window's corner, no longer from the screen's.
    const auto shot = screen.getClippedImage (window.getScreenBounds());
    const auto file = ViewTest::writeScreenshot (shot, "sidebar-demo-window");
    EXPECT_TRUE (file.existsAsFile());

    // What the screen shows, at the sidebar's positions (window-relative).
    const auto origin = frame.getScreenPosition() - window.getScreenPosition();
    auto at = [&] (juce::Point<int> p)
    { return shot.getPixelAt (origin.x + p.x, origin.y + p.y); };
    auto within = [] (juce::Colour a, juce::Colour b)
    { return ViewTest::colourDistance (a, b) <= 3; };

    // Read from the picture directly, because the title bar lies outside the frame.
    EXPECT_TRUE (within (shot.getPixelAt (20, 12), GuiPalette::titleBarBackground));
    EXPECT_TRUE (within (at ({ 5, 300 }), GuiPalette::sidebarBackground));

    auto* farnholt = sidebar->getFamilyButtons()[0];
    auto* welko = sidebar->getFamilyButtons()[2];
    auto listOffset = sidebar->getViewport().getPosition();
    // Adds the viewport's place in the sidebar to the button's place in the list. This holds while
    // the list is not scrolled.
    auto inList = [&] (juce::Component& button, juce::Point<int> p)
    { return at (listOffset + button.getPosition() + p); };
    EXPECT_TRUE (within (inList (*farnholt, { 140, 30 }), GuiPalette::navButtonBackground)) << "the chosen family";
    EXPECT_TRUE (within (inList (*welko, { 127, 19 }), GuiPalette::notice)) << "Welko's update dot";
    // The wide distance of 40 rules out even a faint dot on a family without an update.
    EXPECT_FALSE (ViewTest::colourDistance (inList (*farnholt, { 127, 19 }), GuiPalette::notice) <= 40);

    auto& queue = sidebar->getQueueButton();
    const auto badge = queue.badgeBounds (juce::String (formatter->lastQueueSize));
    EXPECT_TRUE (within (at (queue.getPosition() + juce::Point<int> ((int) badge.getX() + 2, (int) badge.getCentreY())), GuiPalette::navButtonText)) << "count badge";
    EXPECT_TRUE (within (at (queue.getPosition() + juce::Point<int> (4, 60)), GuiPalette::queueButtonBackground));

    // Empties the queue first and waits up to 20 s for the count to reach 0, so the second picture
    // shows the queue button chosen with no downloads left.
    manager->cancelAll (false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->lastQueueSize == 0; },
                                      20000));
    // triggerClick only posts the click. It takes effect once messages are handled, which is why
    // the screen is polled below instead of being read at once.
    sidebar->getQueueButton().triggerClick();
    // Chosen once the screen no longer shows Farnholt's chosen background.
    const auto farnholtSpot = farnholt->getScreenPosition() + juce::Point<int> (140, 30);
    const auto chosen = ViewTest::grabScreenShowing ([&] (const juce::Image& shown)
                                                     { return ViewTest::colourDistance (shown.getPixelAt (farnholtSpot.x, farnholtSpot.y), GuiPalette::navButtonBackground) > 3; });
    ASSERT_TRUE (chosen.isValid()) << "the screen still shows Farnholt chosen";
    ViewTest::writeScreenshot (chosen.getClippedImage (window.getScreenBounds()), "sidebar-demo-queue-chosen");
    // The picture shows only that Farnholt is no longer chosen; this confirms that the queue view
    // was the one selected.
    EXPECT_EQ (selections.back(), GUI_Sidebar::queueIndex);

    // Separates window, frame and sidebar while all three exist. The first two end with this
    // scope, whereas the fixture deletes the sidebar later in TearDown.
    window.setContentNonOwned (nullptr, false);
    frame.removeChildComponent (sidebar.get());
}
