#include "ContentFixture.h"

#include "views/progress/ProgressFormatter.h"

namespace
{
/** The product ids of the cards a content area shows, in item order. */
std::vector<int> shownCards (GUI_ContentArea& area)
{
    std::vector<int> ids;
    for (int i = 0; i < area.getGrid().getNumItemComponents(); ++i)
        if (auto* card = dynamic_cast<GUI_ProductCard*> (area.getGrid().getComponentForItem (i)))
            ids.push_back (card->getProductId());
    return ids;
}

juce::Rectangle<int> wrapperBounds (GUI_ContentArea& area, int index)
{
    auto* component = area.getGrid().getComponentForItem (index);
    return component != nullptr && component->getParentComponent() != nullptr ? component->getParentComponent()->getBounds() : juce::Rectangle<int>();
}
} // namespace

class ContentAreaTest : public DemoServiceTest
{
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        formatter = std::make_unique<ProgressFormatter> (*manager, behaviour);
        setWelkoStates();
    }

    void TearDown() override
    {
        areas.clear();
        formatter.reset();
        DemoServiceTest::TearDown();
    }

    GUI_ContentArea& makeArea (const juce::String& family, bool queue = false)
    {
        areas.push_back (std::make_unique<GUI_ContentArea> (*manager, *formatter, *controller, *metadata, family));
        auto& area = *areas.back();
        if (queue)
        {
            area.setQueueMode (true);
            area.filter = 4;
            area.sort = 4;
        }
        area.setSize (1000, 700); // the first resized fills the lists
        return area;
    }

    std::unique_ptr<ProgressFormatter> formatter;
    std::vector<std::unique_ptr<GUI_ContentArea>> areas;
};

TEST_F (ContentAreaTest, EachFilterShowsItsExpansionsBelowBothHeaders)
{
    auto& area = makeArea ("Welko");
    struct Case
    {
        int filter;
        std::vector<int> cards; // alphabetical
    };
    const Case cases[] = {
        { 0, { analogBass, deepPads, nightDrive, starterPack } },
        { 1, { analogBass, deepPads } }, // installed or outdated
        { 2, { nightDrive, starterPack } },
        { 3, { analogBass } },
        { 4, {} }, // nothing busy: the headers stay
        { 5, { starterPack } },
        { 6, { nightDrive } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.filter);
        area.filter = c.filter;
        area.rebuild();
        EXPECT_EQ (area.getNumItems(), 2 + (int) c.cards.size());
        EXPECT_EQ (area.getPluginIds(), juce::Array<int> (welkoPlugin)) << "the plug-in header stays whatever the filter";
        EXPECT_TRUE (area.getHasExpansions());
        EXPECT_EQ (shownCards (area), c.cards);
    }

    // Another family's view lists only its own products; an unknown family shows nothing.
    auto& farnholt = makeArea ("Farnholt");
    EXPECT_GE (farnholt.getNumItems(), 2);
    for (const auto id : farnholt.getExpansionIds())
        EXPECT_EQ (juce::String (manager->getProduct (id).info.family).toLowerCase(), "farnholt");
    EXPECT_EQ (makeArea ("Nobody").getNumItems(), 0);
}

TEST_F (ContentAreaTest, ItemsArePlacedInRowsWithThePinnedExpansionsHeader)
{
    auto& area = makeArea ("Welko");
    const int usable = area.getUsableWidth();
    ASSERT_EQ (usable, 1000 - 12);

    auto* pluginHeader = area.getGrid().getComponentForItem (0);
    auto* expansionsHeader = area.getGrid().getComponentForItem (1);
    ASSERT_NE (pluginHeader, nullptr);
    ASSERT_NE (expansionsHeader, nullptr);
    EXPECT_EQ (pluginHeader->getWidth(), usable - 84);
    EXPECT_EQ (expansionsHeader->getWidth(), usable - 84);

    const int pluginHeight = pluginHeader->getHeight();
    const int expansionsTop = pluginHeight + 35;
    const int cardsTop = expansionsTop + expansionsHeader->getHeight() + 35;
    EXPECT_EQ (wrapperBounds (area, 0).getPosition(), juce::Point<int> (56, 0));
    EXPECT_EQ (wrapperBounds (area, 1).getPosition(), juce::Point<int> (56, expansionsTop));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (wrapperBounds (area, 2 + i), juce::Rectangle<int> (56 + 172 * i, cardsTop, 137, 197)) << "card " << i;

    // One row of cards: the content is still high enough to scroll the header to the top.
    auto* viewport = area.getGrid().getViewport();
    EXPECT_EQ (viewport->getViewedComponent()->getHeight(), 700 + 267);

    // A narrower view wraps the cards: three fit in 56 + 137 + 2 x 172 <= W - 28.
    area.setSize (56 + 137 + 2 * 172 + 28 + 12, 400);
    EXPECT_EQ (wrapperBounds (area, 4).getPosition(), juce::Point<int> (56 + 2 * 172, cardsTop));
    EXPECT_EQ (wrapperBounds (area, 5).getPosition(), juce::Point<int> (56, cardsTop + 197 + 15));
    EXPECT_EQ (viewport->getViewedComponent()->getHeight(), cardsTop + 197 + 15 + 197);

    // Scrolling: the header stays in its place until the top passes it, then stays on top.
    viewport->setViewPosition (0, expansionsTop - 50);
    EXPECT_EQ (wrapperBounds (area, 1).getY(), expansionsTop);
    viewport->setViewPosition (0, expansionsTop + 120);
    EXPECT_EQ (wrapperBounds (area, 1).getY(), expansionsTop + 120);
    EXPECT_EQ (wrapperBounds (area, 2).getY(), cardsTop) << "the cards scroll on";
    auto* content = viewport->getViewedComponent();
    EXPECT_EQ (content->getChildComponent (content->getNumChildComponents() - 1), expansionsHeader->getParentComponent()) << "drawn over the cards";
    area.rebuild(); // a rebuild keeps it pinned
    EXPECT_EQ (wrapperBounds (area, 1).getY(), expansionsTop + 120);
    viewport->setViewPosition (0, 0);
    EXPECT_EQ (wrapperBounds (area, 1).getY(), expansionsTop);
}

TEST_F (ContentAreaTest, OrderingsOfAFamilyView)
{
    auto& area = makeArea ("Welko");
    // Release dates: Night Drive 10 days ago, Deep Pads 300, Analog Bass 500, Starter 900.
    area.sort = 3;
    area.rebuild();
    EXPECT_EQ (shownCards (area), (std::vector<int> { nightDrive, deepPads, analogBass, starterPack }));
    // Purchase dates: Night Drive 3 days ago, Analog Bass 150, Deep Pads 200, Starter 420.
    area.sort = 2;
    area.rebuild();
    EXPECT_EQ (shownCards (area), (std::vector<int> { nightDrive, analogBass, deepPads, starterPack }));

    // Equal release dates fall back to names; a no-break space reads as a blank.
    auto& pads = manager->getProduct (deepPads).info;
    auto& bass = manager->getProduct (analogBass).info;
    bass.releaseDate = pads.releaseDate;
    bass.displayName = "Welko" + juce::String::charToString (0xa0) + "Deep Pads 10";
    pads.displayName = "welko deep pads 2";
    area.sort = 3;
    area.rebuild();
    EXPECT_EQ (shownCards (area), (std::vector<int> { nightDrive, deepPads, analogBass, starterPack }));
}

TEST_F (ContentAreaTest, OnlyAFilteredViewRebuildsOnAStateChange)
{
    auto& area = makeArea ("Welko");
    ASSERT_EQ (shownCards (area), (std::vector<int> { analogBass, deepPads, nightDrive, starterPack }));

    // A renamed product moves only when the view rebuilds.
    manager->getProduct (analogBass).info.displayName = "Welko Zeta Bass";
    setState (nightDrive, product::Instance::update);
    manager->sendStateUpdate (nightDrive);
    pump (50);
    EXPECT_EQ (shownCards (area), (std::vector<int> { analogBass, deepPads, nightDrive, starterPack })) << "filter 0: no rebuild";

    area.filter = 3;
    area.rebuild();
    EXPECT_EQ (shownCards (area), (std::vector<int> { nightDrive, analogBass }));

    setState (starterPack, product::Instance::update);
    manager->sendStateUpdate (starterPack);
    pump (50);
    EXPECT_EQ (shownCards (area), (std::vector<int> { nightDrive, starterPack, analogBass })) << "filter 3 rebuilds";
}

TEST_F (ContentAreaTest, StateChangesRebuildOnceOnTheNextMessageAndAHiddenViewWhenShown)
{
    auto& area = makeArea ("Welko");
    area.filter = 3;
    area.rebuild();
    ASSERT_EQ (shownCards (area), (std::vector<int> { analogBass }));

    // A burst of notifications: nothing within them, all of it on the next message.
    setState (starterPack, product::Instance::update);
    manager->sendStateUpdate (starterPack);
    setState (nightDrive, product::Instance::update);
    manager->sendStateUpdate (nightDrive);
    EXPECT_EQ (shownCards (area), (std::vector<int> { analogBass })) << "rebuilt within a notification";
    pump (50);
    EXPECT_EQ (shownCards (area), (std::vector<int> { analogBass, nightDrive, starterPack }));

    // Hidden in its parent (as the views the window does not show), the view leaves the
    // table alone until it shows again.
    juce::Component owner;
    owner.addChildComponent (area);
    setState (nightDrive, product::Instance::installed);
    manager->sendStateUpdate (nightDrive);
    pump (50);
    EXPECT_EQ (shownCards (area), (std::vector<int> { analogBass, nightDrive, starterPack })) << "a hidden view rebuilt";
    area.setVisible (true);
    EXPECT_EQ (shownCards (area), (std::vector<int> { analogBass, starterPack })) << "not rebuilt when shown";
}

TEST_F (ContentAreaTest, TheQueueViewListsQueuedPluginsFirstThenExpansionsInQueueOrder)
{
    auto faultId = service->addFault ([]
                                      {
                                                TazuService::Fault trickle;
                                                trickle.path = "/files/*";
                                                trickle.body = TazuService::Fault::Body::trickle;
                                                return trickle; }());
    auto& queue = makeArea ({}, true);
    EXPECT_EQ (queue.getNumItems(), 1) << "only the queue header";

    auto image = queue.createComponentSnapshot (queue.getLocalBounds());
    int textPixels = 0;
    for (int x = 300; x < 700; ++x)
        textPixels += image.getPixelAt (x, 350).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (textPixels, 20) << "the empty-queue text across the middle";

    setState (welkoPlugin, product::Instance::download);
    setState (deepPads, product::Instance::download);
    manager->queueDownload (starterPack, false);
    manager->queueDownload (deepPads, false); // brings the plug-in it requires
    pump (50);
    ASSERT_GE (manager->getQueuePosition (starterPack), 0);
    ASSERT_GE (manager->getQueuePosition (deepPads), 0);
    ASSERT_GE (manager->getQueuePosition (welkoPlugin), 0);

    // Rebuilt by the queue-size notifications: the plug-in, then Starter before Deep Pads
    // although the names would order them the other way round.
    EXPECT_EQ (shownCards (queue), (std::vector<int> { welkoPlugin, starterPack, deepPads }));
    EXPECT_EQ (queue.getNumItems(), 4);
    EXPECT_EQ (queue.getGrid().getViewport()->getProperties()["fadeStart"], juce::var (40));

    // A family view is not affected by the queue: it shows all of Welko.
    EXPECT_EQ (makeArea ("Welko").getNumItems(), 6);

    // Emptied: the cards go as the cancelled jobs end.
    manager->cancelAll (true);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return queue.getNumItems() == 1; }));
    service->removeFault (faultId);
}

TEST_F (ContentAreaTest, CardClicksGoThroughTheController)
{
    const auto& asked = behaviour.dialogs;
    auto faultId = service->addFault ([]
                                      {
                                                TazuService::Fault trickle;
                                                trickle.path = "/files/*";
                                                trickle.body = TazuService::Fault::Body::trickle;
                                                return trickle; }());
    auto& area = makeArea ("Welko");
    GUI_ProductCard* starter = nullptr;
    GUI_ProductCard* installed = nullptr;
    for (int i = 0; i < area.getGrid().getNumItemComponents(); ++i)
        if (auto* card = dynamic_cast<GUI_ProductCard*> (area.getGrid().getComponentForItem (i)))
        {
            if (card->getProductId() == starterPack)
                starter = card;
            if (card->getProductId() == deepPads)
                installed = card;
        }
    ASSERT_NE (starter, nullptr);
    ASSERT_NE (installed, nullptr);

    installed->clicked ({}); // installed: a left click does nothing
    EXPECT_EQ (manager->getQueueSize(), 0);

    starter->clicked ({}); // to download: queued without a question
    EXPECT_GE (manager->getQueuePosition (starterPack), 0);
    EXPECT_TRUE (asked.empty());

    starter->clicked ({}); // busy: "Cancel" is asked and answered with "Stop"
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].title, "Cancel");
    EXPECT_TRUE (behaviour.answer (1));
    pump (100);
    EXPECT_LT (manager->getQueuePosition (starterPack), 0);
    service->removeFault (faultId);
}
