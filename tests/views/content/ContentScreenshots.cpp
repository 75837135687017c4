/*
 * Draws the content area in a desktop window and saves the result as PNG files. For the pictures
 * with cards, product states are set first, show() builds the area and its window, the message
 * loop is pumped until logos and animations have settled, and a snapshot then goes to save(). The
 * window refers to the area and the area to the formatter, so they are built in that order and
 * released in reverse. A picture taken before the waits could lack logos or the progress ring.
 */
#include "ContentFixture.h"

#include "views/progress/ProgressFormatter.h"
#include "views/style/GuiPalette.h"

// A tool, not a test: writes what a user sees of the content views to build/screenshots/,
// from a real window on the X server (it checks nothing of what it draws): the Welko family's grid (a free, a new, an outdated and a downloading
// card, the logos as the service serves them) and the download queue.

namespace
{
/** The window's content: the content background with one content area. */
struct Frame : juce::Component
{
    // Holds the area by reference without owning it, so the area has to outlive the frame. The
    // area has no size until resized() passes on the bounds set in show().
    explicit Frame (GUI_ContentArea& areaIn) : area (areaIn) { addAndMakeVisible (area); }
    void paint (juce::Graphics& g) override { g.fillAll (GuiPalette::contentBackground); }
    void resized() override { area.setBounds (getLocalBounds()); }
    GUI_ContentArea& area;
};

juce::File screenshotFolder()
{
    return juce::File (TAZU_SCREENSHOT_DIR);
}

void save (const juce::Image& image, const juce::String& name)
{
    screenshotFolder().createDirectory();
    const auto file = screenshotFolder().getChildFile (name);
    // juce::FileOutputStream opens an existing file for appending, so without the delete a second
    // run would write its picture behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
} // namespace

class ContentScreenshotTest : public DemoServiceTest
{
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        formatter = std::make_unique<ProgressFormatter> (*manager, behaviour);
    }

    void TearDown() override
    {
        // The frame goes before the area it refers to, and both go before the formatter and the
        // base fixture's objects, which the area was built with. The null check covers a test that
        // stopped before show() made a window.
        if (window != nullptr)
            window->removeFromDesktop();
        window.reset();
        area.reset();
        formatter.reset();
        DemoServiceTest::TearDown();
    }

    void show (const juce::String& family, bool queue)
    {
        area = std::make_unique<GUI_ContentArea> (*manager, *formatter, *controller, *metadata, family);
        if (queue)
        {
            area->setQueueMode (true);
            area->filter = 4;
            area->sort = 4;
        }
        window = std::make_unique<Frame> (*area);
        window->setBounds (40, 40, 1040, 760);
        window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        window->setVisible (true);
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return window->isShowing(); }));
    }

    /** Waits until every shown card's icon has its image (the logos come from the service). */
    bool waitForIcons()
    {
        // Only reads the loader's entries; drawing a card is what asks for its logo, so the window
        // must be showing. An empty grid passes at once, while a single card without a usable logo
        // uses up the 20 seconds and gives false.
        return TazuTest::pumpUntil ([&]
                                    {
                                        for (int i = 0; i < area->getGrid().getNumItemComponents(); ++i)
                                            if (auto* card = dynamic_cast<GUI_ProductCard*> (area->getGrid().getComponentForItem (i)))
                                                if (! area->getIconLoader().getIcon (card->getProductId()).base.isValid())
                                                    return false;
                                        return true; },
                                    20000);
    }

    std::unique_ptr<ProgressFormatter> formatter;
    std::unique_ptr<GUI_ContentArea> area;
    std::unique_ptr<Frame> window;
};

TEST_F (ContentScreenshotTest, WelkoFamilyGrid)
{
    setWelkoStates();
    setState (deepPads, product::Instance::download, product::Instance::downloading, 0.3);

    show ("Welko", false);
    ASSERT_TRUE (waitForIcons());
    pump (100);
    const auto image = window->createComponentSnapshot (window->getLocalBounds());
    save (image, "content-welko.png");
}

TEST_F (ContentScreenshotTest, QueueView)
{
    // In place before anything is queued, so that the file downloads are still under way while the
    // cards are awaited and drawn.
    auto fault = service->addFault ([]
                                    {
                                                TazuService::Fault trickle;
                                                trickle.path = "/files/*";
                                                trickle.body = TazuService::Fault::Body::trickle;
                                                return trickle; }());
    setState (welkoPlugin, product::Instance::download);
    setState (deepPads, product::Instance::download);
    setState (starterPack, product::Instance::download);
    show ({}, true);
    save (window->createComponentSnapshot (window->getLocalBounds()), "content-queue-empty.png");

    manager->queueDownload (starterPack, false);
    manager->queueDownload (deepPads, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return area->getNumItems() == 4; }));
    ASSERT_TRUE (waitForIcons());
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getProduct (starterPack).action.load() == product::Instance::downloading; }));
    // The ring fades in: the downloading card's animation runs, then every card is at rest.
    const auto cards = [this]
    {
        // Collected anew at each poll, since the grid may change its components while messages are
        // pumped and a kept pointer could go stale.
        juce::Array<GUI_ProductCard*> found;
        for (int i = 0; i < area->getGrid().getNumItemComponents(); ++i)
            if (auto* card = dynamic_cast<GUI_ProductCard*> (area->getGrid().getComponentForItem (i)))
                found.add (card);
        return found;
    };
    // This wait must come before the next one: until the fade begins no timer is running either,
    // so the second condition alone could hold at once and the picture would lack the ring.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      {
                                          for (auto* card : cards())
                                              if (card->getProductId() == starterPack && card->isTimerRunning())
                                                  return true;
                                          return false; }))
        << "the downloading card's ring did not fade in";
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      {
                                          for (auto* card : cards())
                                              if (card->isTimerRunning())
                                                  return false;
                                          return true; }))
        << "the cards' animations did not end";
    save (window->createComponentSnapshot (window->getLocalBounds()), "content-queue.png");

    // The slowed downloads may still be running here, so they are cancelled before the fault is
    // taken away.
    manager->cancelAll (true);
    service->removeFault (fault);
}
