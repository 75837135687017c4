/*
 * Checks the product card in two ways: the rules for new purchases, menu entries and clicks go
 * through static functions and tables of cases, and what the user sees is read from single pixels
 * of a card snapshot. The fixture sets the clock, loads one plug-in and three expansions, and
 * creates the icon loader that the cards refer to. A test usually sets a state in the manager and
 * then makes a card or notifies an existing one. The sample points depend on the fixed 137 x 197
 * layout and have to move with it.
 */
#include "ContentFixture.h"

namespace
{
using Status = product::Instance::Status;
using Action = product::Instance::ProdAction;
using Click = GUI_ProductCard::ClickAction;

constexpr int pluginId = 501;
constexpr int padsId = 601;
constexpr int freeId = 602;
constexpr int newFreeId = 603;

juce::String dateDaysBefore (juce::Time now, int days)
{
    // A negative count gives a future date. With the fixture's clock at 15:30, an hour of
    // daylight-saving shift within the span cannot push the result into another day.
    return (now - juce::RelativeTime::days (days)).formatted ("%Y-%m-%d");
}

/** The colour a fully opaque fill becomes with a second colour drawn over it at alpha a. */
juce::Colour over (juce::Colour base, juce::Colour top, float a)
{
    // Example: the green 0xff01e789 at 0.3 over the pill's 0xff252f3a gives about (26, 102, 82);
    // for the green channel, 0.7 * 47 + 0.3 * 231 is 102.
    return base.overlaidWith (top.withAlpha (a));
}

bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    // Compares channel by channel, alpha included. The default of 3 absorbs rounding in the
    // blending; a check that two colours differ passes a large tolerance instead.
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

::testing::AssertionResult isNear (juce::Colour actual, juce::Colour expected)
{
    if (near (actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
}
} // namespace

class ProductCardTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        // Fixed clock: purchases are dated relative to it.
        today = juce::Time (2026, 5, 15, 15, 30, 0, 0, true);
        // Months count from 0 in juce::Time, so today is 15 June 2026, 15:30 local time.
        behaviour.time = today;
        // One old purchase, one old free product and one free product bought two days ago, on 13
        // June. The last is both free and new, which the badge test needs.
        load (catalogueOf ({ productRecord (pluginId, "main", "Welko") },
                           { productRecord (padsId, "exp", "Deep Pads", "\"PAYMENT_DATE\":\"2025-01-01\""),
                             productRecord (freeId, "exp", "Starter", "\"FREE\":true,\"PAYMENT_DATE\":\"2020-01-01\""),
                             productRecord (newFreeId, "exp", "Fresh", "\"FREE\":true,\"PAYMENT_DATE\":\"" + dateDaysBefore (today, 2) + "\"") }));
        loader = std::make_unique<GUI_IconLoader> (*manager, *metadata);
    }

    void TearDown() override
    {
        // The loader goes before the base fixture's manager and metadata, which it was built with.
        // Cards refer to the loader in turn; they are locals of the tests and are gone by now.
        loader->removeAllJobs();
        loader.reset();
        ContentTest::TearDown();
    }

    std::unique_ptr<GUI_ProductCard> makeCard (int id)
    {
        auto card = std::make_unique<GUI_ProductCard> (*manager, *controller, *loader);
        card->setProduct (id);
        return card;
    }

    static juce::Image snapshot (juce::Component& c)
    {
        // Scale 1 makes snapshot coordinates equal to card coordinates, which the sample points
        // rely on.
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    juce::Time today;
    std::unique_ptr<GUI_IconLoader> loader;
};

TEST_F (ProductCardTest, IsNewForThirtyDaysAfterThePurchaseDay)
{
    struct Case
    {
        juce::String date;
        bool isNew;
    };
    // The day counts, not the hour: seen from 15 June, 16 May is 30 days back and still new, 15
    // May is not. An empty or unreadable date counts as not new.
    const Case cases[] = {
        { dateDaysBefore (today, 30), true },
        { dateDaysBefore (today, 31), false },
        { dateDaysBefore (today, 0), true },
        { dateDaysBefore (today, -5), true }, // a date in the future counts as new
        { "", false },
        { "soon", false },
        { dateDaysBefore (today, 400), false },
    };
    for (const auto& c : cases)
    {
        product::Info info;
        info.paymentDate = c.date.toStdString();
        EXPECT_EQ (GUI_ProductCard::isNewProduct (info, today), c.isNew) << "bought " << c.date << ", today " << today.toString (true, true);
    }
}

TEST_F (ProductCardTest, MenuEntriesFollowTheStatusAndIdleness)
{
    using E = GUI_ProductCard::MenuEntry;
    // Flattens the entries into one line, so that order, separators, labels and disabled entries
    // are compared together. An id of 0 marks a separator.
    const auto texts = [] (const std::vector<E>& entries)
    {
        juce::StringArray out;
        for (const auto& e : entries)
            out.add (e.id == 0 ? juce::String ("---") : juce::String (e.id) + ":" + e.text + (e.enabled ? "" : " (off)"));
        return out.joinIntoString (" | ");
    };

    struct Case
    {
        juce::String category;
        int status;
        bool idle, canUninstall;
        juce::String expected;
    };
    // Download is left out, not disabled, when the product is busy or its status offers none,
    // while Verify and Uninstall stay listed and are switched off. The bracketed reason appears
    // only for an idle installed product that may not be uninstalled, and Version History only for
    // the main category.
    const Case cases[] = {
        { "exp", Status::download, true, false, "2:Verify (off) | --- | 4:Download | 1:Uninstall (off)" },
        { "exp", Status::download, false, false, "2:Verify (off) | --- | 1:Uninstall (off)" },
        { "exp", Status::installed, true, true, "2:Verify | --- | 1:Uninstall" },
        { "exp", Status::installed, true, false, "2:Verify | --- | 1:Uninstall [Disabled: required expansion] (off)" },
        { "exp", Status::installed, false, true, "2:Verify (off) | --- | 1:Uninstall (off)" },
        { "exp", Status::update, true, true, "2:Verify | --- | 4:Download | 1:Uninstall" },
        { "exp", Status::update, false, true, "2:Verify (off) | --- | 1:Uninstall (off)" },
        { "main", Status::update, true, true, "5:Version History | 2:Verify | --- | 4:Download | 1:Uninstall" },
        { "main", Status::incompatible, true, true, "5:Version History | 2:Verify | --- | 1:Uninstall" },
        { "exp", Status::notAvailable, true, false, "2:Verify (off) | --- | 1:Uninstall (off)" },
        { "exp", Status::unknown, true, true, "2:Verify (off) | --- | 1:Uninstall (off)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (texts (GUI_ProductCard::menuEntries (c.category, c.status, c.idle, c.canUninstall)), c.expected)
            << c.category << " status " << c.status << (c.idle ? " idle" : " busy");
}

TEST_F (ProductCardTest, ClicksStartTheObviousActionOrCancelTheRunningOne)
{
    struct Case
    {
        bool right;
        int status;
        bool idle;
        Click expected;
    };
    // The checks have an order: the right button first, then a running job, then the status. For
    // an installed product a left click does nothing while idle but cancels while busy, and a
    // right click opens the menu even then.
    const Case cases[] = {
        { true, Status::download, true, Click::showMenu }, // a right click never acts
        { true, Status::installed, false, Click::showMenu },
        { false, Status::download, true, Click::download },
        { false, Status::update, true, Click::download },
        { false, Status::installed, true, Click::none },
        { false, Status::incompatible, true, Click::none },
        { false, Status::unknown, true, Click::none },
        { false, Status::download, false, Click::cancelDownload },
        { false, Status::installed, false, Click::cancelDownload },
    };
    for (const auto& c : cases)
        EXPECT_EQ (GUI_ProductCard::clickActionFor (c.right, c.status, c.idle), c.expected)
            << (c.right ? "right" : "left") << " status " << c.status << (c.idle ? " idle" : " busy");
}

TEST_F (ProductCardTest, PillAndRingPixelsFollowTheStatusAndTheJob)
{
    const juce::Colour pillBase (0xff252f3a);
    const juce::Colour green (0xff01e789), orange (0xffff662a), amber (0xfffaa020);
    struct Case
    {
        const char* what;
        int status, action;
        double progress;
        std::optional<juce::Colour> pill; // at (12, 117)
        bool ring;
        // The ring starts at 12 o'clock. At 0.5 it spans 180 degrees and covers 3 o'clock at (97,
        // 57) but not 9 o'clock at (40, 57). At 0.3 it spans 108 degrees, past 3 o'clock at (97,
        // 68) and short of 6 o'clock at (68, 97).
        juce::Point<int> onArc, offArc; // filled by the label colour / not
        juce::Colour ringColour;
    };
    const Case cases[] = {
        { "download", Status::download, Action::none, 0.0, over (pillBase, green, 0.3f), false, {}, {}, {} },
        { "update", Status::update, Action::none, 0.0, over (pillBase, green, 0.3f), false, {}, {}, {} },
        { "installed", Status::installed, Action::none, 0.0, std::nullopt, false, {}, {}, {} },
        { "queued", Status::download, Action::queued, 0.0, over (pillBase, orange, 0.3f), false, {}, {}, {} },
        // Downloading half way: the ring sits above the pill, the right half drawn.
        { "downloading", Status::download, Action::downloading, 0.5, over (pillBase, orange, 0.3f), true, { 97, 57 }, { 40, 57 }, green },
        // Verifying: no pill, the ring centred on the square, drawn from 12 past 3 o'clock.
        { "verifying", Status::installed, Action::verifying, 0.3, std::nullopt, true, { 97, 68 }, { 68, 97 }, amber },
        // At 100 % neither ring nor dark square, while the job lasts.
        { "downloaded", Status::download, Action::downloading, 1.0, over (pillBase, orange, 0.3f), false, {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setState (padsId, c.status, c.action);
        auto& progress = manager->getProduct (padsId).progress;
        // Downloading takes its share from completion, verifying from actionProgress. The other
        // value is held at 0, so a ring that read the wrong one would miss its arc point.
        progress.completion = c.action == Action::downloading ? c.progress : 0.0;
        progress.actionProgress = c.action == Action::verifying ? c.progress : 0.0;

        auto card = makeCard (padsId); // a card made for a busy product shows its ring at once
        const auto image = snapshot (*card);
        const auto pillPixel = image.getPixelAt (12, 117);

        if (c.pill.has_value())
            EXPECT_TRUE (isNear (pillPixel, *c.pill));
        else
            EXPECT_EQ (pillPixel, image.getPixelAt (12, 100)) << "no pill: the pixel is the tile's";

        // (20, 20) is outside the ring but inside the dark square, so it tells whether the square
        // was drawn.
        const auto corner = image.getPixelAt (20, 20);
        if (c.ring)
        {
            EXPECT_GT (corner.getAlpha(), 170) << "the dark square behind the ring";
            EXPECT_LT (corner.getBrightness(), 0.2f);
            EXPECT_TRUE (isNear (image.getPixelAt (c.onArc.x, c.onArc.y), c.ringColour));
            EXPECT_FALSE (near (image.getPixelAt (c.offArc.x, c.offArc.y), c.ringColour, 60));
        }
        else
        {
            EXPECT_LT (corner.getAlpha(), 60) << "only the faint tile";
        }
    }
}

TEST_F (ProductCardTest, TheBusyRingFadesInAtSixtyHertzAndTheTimerStops)
{
    // Made while its product is idle, so busy starts from 0; a card made for a busy product shows
    // its ring at once and would have no fade to observe.
    auto card = makeCard (padsId);
    EXPECT_EQ (card->getBusy().current, 0.0f);
    EXPECT_FALSE (card->isTimerRunning());

    setState (padsId, Status::download, Action::downloading);
    card->productStateChanged (padsId);
    EXPECT_EQ (card->getBusy().target, 1.0f);
    EXPECT_TRUE (card->isTimerRunning());
    EXPECT_EQ (card->getTimerInterval(), 16);

    // The ticks are called directly and the message loop is not pumped, so no real timer callback
    // adds to the count. Each tick adds 1/12, which at 16 ms makes a fade of about 0.2 seconds.
    for (int tick = 1; tick <= 12; ++tick)
    {
        card->timerCallback();
        EXPECT_FLOAT_EQ (card->getBusy().current, juce::jmin (1.0f, (float) tick / 12.0f)) << "tick " << tick;
    }
    EXPECT_FALSE (card->isTimerRunning()) << "stops once arrived";

    // Another product's change does nothing; an unchanged target starts no timer.
    card->productStateChanged (freeId);
    card->productStateChanged (padsId);
    EXPECT_FALSE (card->isTimerRunning());

    // Hover moves in steps of 1/6 in both directions.
    card->mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, card.get(), card.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    EXPECT_TRUE (card->isTimerRunning());
    for (int tick = 0; tick < 6; ++tick)
        card->timerCallback();
    EXPECT_FLOAT_EQ (card->getHover().current, 1.0f);
    EXPECT_FALSE (card->isTimerRunning());
}

TEST_F (ProductCardTest, BadgeShowsFreeBeforeNewAndNothingForOldPurchases)
{
    setState (padsId, Status::installed);
    setState (freeId, Status::installed);
    setState (newFreeId, Status::installed);

    // Makes a fresh card for each reading, so nothing is left over from the one before and the
    // purchase date changed below is picked up. (86, 11) lies inside the badge.
    auto badgePixel = [this] (int id)
    {
        auto card = makeCard (id);
        return snapshot (*card).getPixelAt (86, 11);
    };
    const auto plain = badgePixel (padsId);
    const auto free = badgePixel (freeId);
    const auto freeAndNew = badgePixel (newFreeId);

    EXPECT_GT (free.getBlue(), free.getRed()) << "FREE is blue";
    EXPECT_EQ (freeAndNew, free) << "free wins over new";
    EXPECT_LT (plain.getAlpha(), 60) << "no badge";

    // A product bought two days ago that is not free shows the orange NEW.
    auto& info = manager->getProduct (padsId).info;
    info.paymentDate = dateDaysBefore (today, 2).toStdString();
    const auto fresh = badgePixel (padsId);
    EXPECT_GT (fresh.getRed(), fresh.getBlue()) << "NEW is orange";
    EXPECT_GT (fresh.getAlpha(), 60);
}

TEST_F (ProductCardTest, TheFadeMaskHidesWhatLiesUnderThePinnedHeader)
{
    setState (padsId, Status::download); // an opaque pill from y 106 to 129
    juce::Viewport viewport;
    juce::Component content;
    viewport.setSize (400, 600);
    content.setSize (400, 2000);
    // false leaves the ownership of content with this function; the viewport must not delete a
    // stack object.
    viewport.setViewedComponent (&content, false);
    auto card = makeCard (padsId);
    content.addAndMakeVisible (*card);

    // Top at 15: the fade starts at 115 (card y 100) and ends at 135 (card y 120).
    card->setTopLeftPosition (0, 15);
    auto image = snapshot (*card);
    EXPECT_EQ (image.getPixelAt (12, 50).getAlpha(), 0) << "above the fade start";
    // Pixels count at their centres: 15 + 108.5 - 115 is 8.5 of the fade's 20 pixels, about 0.42
    // of full opacity.
    EXPECT_NEAR (image.getPixelAt (12, 108).getAlpha(), 255 * 0.42, 6) << "0.4 of the way down the fade";
    EXPECT_EQ (image.getPixelAt (12, 125).getAlpha(), 255) << "below the fade";

    // A card whose top is 10 pixels into the fade: its top row is half as opaque as the
    // tile below the fade's end, and the fade goes on smoothly from there.
    card->setTopLeftPosition (0, 125);
    image = snapshot (*card);
    const int full = image.getPixelAt (12, 15).getAlpha();
    ASSERT_GT (full, 20);
    // (125.5 - 115) / 20 is 0.525 in the top row, and (130.5 - 115) / 20 is 0.775 five rows down.
    // Comparing with full instead of 255 allows for the tile being translucent itself.
    EXPECT_NEAR (image.getPixelAt (12, 0).getAlpha(), full * 0.52, 2);
    EXPECT_NEAR (image.getPixelAt (12, 5).getAlpha(), full * 0.77, 2);

    // Entirely above the fade start: nothing at all.
    card->setTopLeftPosition (0, 115 - 197);
    // At y -82 the 197-pixel card ends exactly at 115, the border case.
    image = snapshot (*card);
    bool anything = false;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            anything = anything || image.getPixelAt (x, y).getAlpha() != 0;
    EXPECT_FALSE (anything);

    // The queue view's fade start of 40.
    viewport.getProperties().set ("fadeStart", 40);
    // The fade now runs from 40 to 60. Row 99 lands at 39, just above it, and row 125 at 65, just
    // below it.
    card->setTopLeftPosition (0, 40 - 100);
    image = snapshot (*card);
    EXPECT_EQ (image.getPixelAt (12, 99).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (12, 125).getAlpha(), 255);
}

TEST_F (ProductCardTest, AReusedCardShowsItsNewProductAndKeepsItsSize)
{
    auto card = makeCard (padsId);
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (0, 0, 137, 197));
    EXPECT_EQ (card->getMenuButton().getBounds(), juce::Rectangle<int> (81, 141, 52, 52));
    EXPECT_EQ (card->getMenuButton().getButtonText(), "Deep Pads actions");
    EXPECT_FALSE (loader->getIcon (padsId).requested) << "not drawn yet";
    // The snapshot is taken for its side effect: painting is what asks the loader for the logo, so
    // a card that is not drawn requests nothing.
    snapshot (*card);
    pump (20);
    EXPECT_TRUE (loader->getIcon (padsId).requested) << "asked for once drawn";

    // Shrunk first to prove that setProduct() restores the size as well as the content.
    card->setSize (20, 20);
    card->setProduct (freeId);
    EXPECT_EQ (card->getProductId(), freeId);
    EXPECT_EQ (card->getBounds().getWidth(), 137);
    EXPECT_EQ (card->getMenuButton().getButtonText(), "Starter actions");
    snapshot (*card);
    pump (20);
    EXPECT_TRUE (loader->getIcon (freeId).requested);
    EXPECT_EQ (card->getMenuButton().getAlpha(), 0.0f);
    // Both start as true, so the check passes only if the button itself reports false.
    bool clicks = true, childClicks = true;
    card->getMenuButton().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "the mouse always reaches the card";
}
