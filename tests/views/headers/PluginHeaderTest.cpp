/*
 * Checks the plug-in header in three ways: by the bounds and texts of its children, by the pixels
 * of its rendered picture, and by the jobs and dialogs that its button and menu set off. A test
 * usually forces a status, then calls update or sends a manager report, because the status alone
 * does not reach the header. Artwork comes in through files in the logo cache, which the tests
 * write, delete, delay or block at the service. The header reads them on update and when a
 * download for the shown product completes.
 */
#include "HeadersFixture.h"
#include "LogWatch.h"

#include "AppIcons.h"
#include "views/common/GUI_Button.h"
#include "views/headers/GUI_PluginHeader.h"

#include <jobs/PluginLocations.h>

namespace
{
constexpr int headerWidth = 900; // the menu button at x 669: the content column is 649 wide

// The place where the header looks for a picture. Tests write and delete here to decide what
// artwork it finds.
juce::File cacheFileOf (const std::string& link)
{
    const auto cache = Metadata::getLogoCache (link);
    return cache.has_value() ? cache->file() : juce::File();
}

void writePicture (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    // An existing file would be appended to by the stream, and the old picture would still be the
    // one read.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A word mark in the artwork's light grey, 60 x 30. */
void writeLogo (const juce::File& file)
{
    // The cache folder may not exist yet when a test writes its artwork before anything was
    // downloaded.
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="30" viewBox="0 0 60 30">)"
                          R"(<rect x="0" y="0" width="60" height="30" fill="#e0e0e8"/></svg>)");
}

// Payment dates are relative to today, so the "NEW" badge does not depend on when the tests run.
juce::String isoDateDaysAgo (int days)
{
    return (juce::Time::getCurrentTime() - juce::RelativeTime::days (days)).formatted ("%Y-%m-%d");
}

// The limits leave room for scaling but reject a blended colour. isGreen fits juce::Colours::lime,
// which is full green; juce::Colours::green is only 128 and would fail.
bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; }
bool isGreen (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; }
} // namespace

class PluginHeaderTest : public HeadersTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the manager that gets the VST2 folder below.
        HeadersTest::SetUp();
        vst2 = temp / "VST2";
        vst2.createDirectory();
        manager->setVst2Folder (vst2.getFullPathName());
    }

    void TearDown() override
    {
        // Plug-in folders outside the manager's sandbox: leave none for the next test.
        for (auto id : { pluginId, litePluginId })
        {
            juce::StringArray paths;
            // The paths are derived from the manager's product records, so they are collected
            // before the base TearDown.
            getPluginCandidatePaths (PluginInstallRecord (info (id), vst2.getFullPathName()), paths);
            for (const auto& path : paths)
                juce::File (path).deleteRecursively();
        }
        HeadersTest::TearDown();
    }

    std::unique_ptr<GUI_PluginHeader> makeHeader()
    {
        auto header = std::make_unique<GUI_PluginHeader> (*controller, *manager, *metadata);
        header->setSize (headerWidth, header->getHeight());
        return header;
    }

    // Looked up by component name, which stays "Install" when the button's text changes to
    // "Update" or "Latest Version".
    GUI_DownloadButton& button (GUI_PluginHeader& header) { return *find<GUI_DownloadButton> (header, "Install"); }
    // The version label is the one without a name.
    juce::Label& versionLine (GUI_PluginHeader& header) { return *find<juce::Label> (header, ""); }

    // Refers to the manager's own record and not to a copy, so changes a test makes to the product
    // show through it.
    const product::Info& info (int id) { return manager->getProduct (id).info; }

    /** Leaves no artwork of the product in the cache and fails its downloads. */
    void noArtwork (int id)
    {
        cacheFileOf (info (id).clientLogo).deleteFile();
        cacheFileOf (info (id).clientScreenshot).deleteFile();
        TazuService::Fault fail;
        // The pattern is like "/logos/1001_*" and covers logo and screenshot of this product
        // alone. The fault remains in force, so later the cache holds only what the test writes
        // itself.
        fail.path = "/logos/" + std::to_string (id) + "_*";
        fail.status = 500;
        service->addFault (fail);
    }

    juce::File vst2;
};

TEST_F (PluginHeaderTest, GeometryOfTheRow)
{
    auto header = makeHeader();
    // Before a parent sets the width, the header is 10 wide and 232 high.
    EXPECT_EQ (GUI_PluginHeader (*controller, *manager, *metadata).getBounds(), juce::Rectangle<int> (0, 0, 10, 232));
    EXPECT_EQ (header->getTitle(), "plugin");
    EXPECT_EQ (find<GUI_HeaderText> (*header, "Plugin")->getBounds(), juce::Rectangle<int> (0, 0, 471, 74));
    // The row is anchored at the right. At width 900 the label and the button both start at x 717
    // and end at 870, which leaves 30 pixels. The label ends at y 132, 2 above the button.
    EXPECT_EQ (versionLine (*header).getBounds(), juce::Rectangle<int> (headerWidth - 183, 117, 153, 15));
    EXPECT_EQ (button (*header).getBounds(), juce::Rectangle<int> (headerWidth - 183, 134, 153, 38));
    auto* menu = find<GUI_Button> (*header, "Menu");
    ASSERT_NE (menu, nullptr);
    // The menu button covers x 669 to 707, which leaves 10 pixels to the download button.
    EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (headerWidth - 231, 134, 38, 38));
    EXPECT_EQ (menu->backgroundColour, juce::Colour (0x80344253u));
    EXPECT_EQ (versionLine (*header).findColour (juce::Label::textColourId), juce::Colour (0xff677483u));
}

TEST_F (PluginHeaderTest, TheButtonAndTheVersionLineFollowTheStatus)
{
    // Which revision of the plug-in's files lies in the VST2 folder when a row is checked.
    enum Plugins
    {
        none,
        previous,
        current
    };
    const struct
    {
        int status;
        Plugins installedFiles;
        bool enabled;
        const char* text;
        bool check;
        // The arrow, written as UTF-8 bytes, appears for an update whose installed version is not
        // the newest. Without files its left side is empty, with the previous revision it reads
        // 2.3.0, and with the current one the line is just 2.4.1.
        const char* version;
    } cases[] = {
        // Rows without plug-in files first: the files written stay for the later rows.
        { product::Instance::unknown, none, false, "Install", false, "2.4.1" },
        { product::Instance::notAvailable, none, false, "Install", false, "2.4.1" },
        { product::Instance::incompatible, none, false, "Install", false, "2.4.1" },
        { product::Instance::download, none, true, "Install", false, "2.4.1" },
        { product::Instance::update, none, true, "Update", false, " \xe2\x86\x92 2.4.1" },
        { product::Instance::update, previous, true, "Update", false, "2.3.0 \xe2\x86\x92 2.4.1" },
        { product::Instance::update, current, true, "Update", false, "2.4.1" },
        { product::Instance::installed, current, true, "Latest Version", true, "2.4.1" },
    };

    auto header = makeHeader();
    // Called once. The rows below rely on the header hearing the manager's reports.
    header->update ({ pluginId });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.version);
        if (c.installedFiles != none)
        {
            ASSERT_TRUE (service->writeInstalledPlugins (pluginId, vst2.getFullPathName().toStdString(), c.installedFiles == current ? TazuService::currentRevision : TazuService::previousRevision));
        }
        // The header follows the manager's state report by itself.
        setStatus (pluginId, c.status);
        manager->sendStateUpdate (pluginId);

        auto& b = button (*header);
        EXPECT_EQ (b.isEnabled(), c.enabled);
        EXPECT_EQ (b.getButtonText(), c.text);
        EXPECT_TRUE (b.icon == (c.check ? AppIcons::get().checkIcon : AppIcons::get().downloadIcon));
        // The icon has a colour of its own exactly when it is the check mark; otherwise the
        // optional is empty.
        EXPECT_EQ (b.iconColour.has_value(), c.check);
        if (c.check)
        {
            EXPECT_EQ (*b.iconColour, juce::Colour (0xff01e789u));
        }
        // juce::String's plain constructor takes ASCII only, so the arrow has to be decoded
        // explicitly.
        EXPECT_EQ (versionLine (*header).getText(), juce::String::fromUTF8 (c.version));
    }
}

TEST_F (PluginHeaderTest, TheButtonActsOnlyForADownloadOrAnUpdate)
{
    // An update is queued at once. A download of the plug-in first asks about its expansions, and
    // since no one answers, nothing is queued. The other two rows do nothing.
    const struct
    {
        int status;
        bool asksInstallAll; // the controller's question for a plug-in with missing expansions
        bool queued;
    } cases[] = {
        { product::Instance::installed, false, false },
        { product::Instance::notAvailable, false, false },
        { product::Instance::download, true, false },
        { product::Instance::update, false, true },
    };

    auto header = makeHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // Set again in each row so that the plug-in always has expansions missing, which is what
        // brings up the question.
        for (auto id : { padsId, bassId, leadsId, keysId })
            setStatus (id, product::Instance::download);
        setStatus (pluginId, c.status);
        header->update ({ pluginId });
        dialogs.clear();
        recorder.events.clear();
        // triggerClick only posts the click, so it is handled while messages run below. The fixed
        // 50 ms also give the rows that expect nothing a chance to fail.
        button (*header).triggerClick();
        TazuTest::pumpUntil ([]
                             { return false; },
                             50);
        EXPECT_EQ (! dialogs.empty() && dialogs.front().title == "Install All?", c.asksInstallAll);
        EXPECT_EQ (recorder.count ("queue:1"), c.queued ? 1 : 0);
        // Empties the queue so that the update of the last row does not keep running past its
        // check.
        manager->stopAll();
    }
}

TEST_F (PluginHeaderTest, ShowsTheFirstIdAndFollowsEveryOne)
{
    auto header = makeHeader();
    setStatus (pluginId, product::Instance::download);
    setStatus (litePluginId, product::Instance::installed);
    // The first id is the one shown; the second is only listened to. Their statuses differ, so the
    // button's text tells which one is drawn.
    header->update ({ pluginId, litePluginId });
    EXPECT_EQ (button (*header).getButtonText(), "Install");

    // A report for the second id refreshes the header, which still shows the first.
    setStatus (pluginId, product::Instance::update);
    // The status is already update, but this report is for an id outside the list and must not
    // cause the refresh that would show it.
    manager->sendStateUpdate (keysId);
    EXPECT_EQ (button (*header).getButtonText(), "Install") << "an id not listed is ignored";
    manager->sendStateUpdate (litePluginId);
    // The refresh reads the first product anew, although the report was about the second. "Latest
    // Version" here would mean that the header had switched products.
    EXPECT_EQ (button (*header).getButtonText(), "Update");

    manager->getProduct (litePluginId).action = product::Instance::downloading;
    manager->getProduct (litePluginId).progress.completion = 0.25;
    manager->sendProgressUpdate (litePluginId);
    // The fill does follow the reporting product: the lite plug-in's 0.25 appears while the header
    // shows the other one.
    EXPECT_DOUBLE_EQ (button (*header).progress, 0.25);
    manager->getProduct (keysId).progress.completion = 0.75;
    manager->sendProgressUpdate (keysId);
    // The keys are not listed, so their 0.75 must not replace the value.
    EXPECT_DOUBLE_EQ (button (*header).progress, 0.25);

    header->update ({});
    EXPECT_FALSE (button (*header).isEnabled()) << "an empty list shows the empty product";
    EXPECT_EQ (button (*header).getButtonText(), "Install");
}

TEST_F (PluginHeaderTest, TheProgressFillShowsOnlyBetweenNoneAndAll)
{
    const struct
    {
        double progress;
        bool filled;
    } cases[] = { { 0.0, false }, { 0.5, true }, { 1.0, false } };

    // A button with its initial progress gives the reference picture. Each case is compared with
    // it pixel by pixel at two places.
    GUI_DownloadButton idle ("Install");
    idle.setSize (153, 38);
    const auto plain = render (idle);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        GUI_DownloadButton b ("Install");
        b.setSize (153, 38);
        // Set directly on the button, without header or manager, so only its painting is tested.
        b.progress = c.progress;
        const auto picture = render (b);
        // At 0.5 the fill ends near x 76 of 153. The pixel at x 5 is then in the done part and the
        // one at x 120 in the rest. Both are clear of the icon and the text.
        const auto left = picture.getPixelAt (5, 19), right = picture.getPixelAt (120, 5);
        // 0 and 1 must both look like the idle button: there is nothing to show before a download
        // starts or after it is complete.
        EXPECT_EQ (left != plain.getPixelAt (5, 19), c.filled);
        if (c.filled)
        {
            EXPECT_GT (left.getGreen(), right.getGreen()) << "the done part is the brighter green";
            EXPECT_GT (right.getGreen(), plain.getPixelAt (120, 5).getGreen()) << "the rest is tinted";
        }
    }
}

TEST_F (PluginHeaderTest, OnlyADownloadFillsTheButton)
{
    auto header = makeHeader();
    setStatus (pluginId, product::Instance::update);
    header->update ({ pluginId });
    auto& b = button (*header);
    // A reference to the manager's entry, so the assignments below are what the header reads at
    // the next report.
    auto& product = manager->getProduct (pluginId);
    const auto plain = render (b);

    // A verification reports the share of files present of the outdated plug-in.
    product.progress.completion = 0.7;
    manager->sendProgressUpdate (pluginId);
    // The completion has arrived at the manager, but without the downloading action the header
    // keeps the button at 0.
    EXPECT_EQ (b.progress, 0.0);
    EXPECT_EQ (render (b).getPixelAt (5, 19), plain.getPixelAt (5, 19)) << "drawn filled while nothing downloads";

    // Its update downloads: the fill follows; when the download ends, it goes.
    product.action = product::Instance::downloading;
    product.progress.completion = 0.4;
    manager->sendProgressUpdate (pluginId);
    EXPECT_DOUBLE_EQ (b.progress, 0.4);
    product.action = product::Instance::none;
    product.progress.completion = 0.7;
    // Only a state report is sent here, no progress report. It has to empty the fill by itself,
    // although the completion still says 0.7.
    manager->sendStateUpdate (pluginId);
    EXPECT_EQ (b.progress, 0.0);
    EXPECT_EQ (render (b).getPixelAt (5, 19), plain.getPixelAt (5, 19));
}

TEST_F (PluginHeaderTest, ArtworkIsRequestedOncePerProduct)
{
    // Slow artwork: while it is on its way the cache has no file, so every request would go out.
    for (auto id : { pluginId, litePluginId })
    {
        cacheFileOf (info (id).clientLogo).deleteFile();
        cacheFileOf (info (id).clientScreenshot).deleteFile();
    }
    TazuService::Fault slow;
    slow.path = "/logos/*";
    slow.delayMs = 400;
    service->addFault (slow);
    // Counts by the path's beginning, such as "/logos/1001_", so logo and screenshot of one
    // product add up to 2.
    const auto requestsFor = [this] (int id)
    { return service->requestsTo ("/logos/" + std::to_string (id) + "_").size(); };

    auto header = makeHeader();
    // Three updates in a row and then a switch away and back, all while the first requests are
    // still held up by the 400 ms delay.
    for (int i = 0; i < 3; ++i)
        header->update ({ pluginId });
    header->update ({ litePluginId });
    header->update ({ pluginId });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cacheFileOf (info (pluginId).clientScreenshot).existsAsFile()
                                               && cacheFileOf (info (litePluginId).clientScreenshot).existsAsFile(); }));
    // Waits longer than the delay, so that a request sent twice would have reached the service
    // before the count.
    TazuTest::pumpUntil ([]
                         { return false; },
                         600);
    EXPECT_EQ (requestsFor (pluginId), 2u) << "logo and screenshot";
    EXPECT_EQ (requestsFor (litePluginId), 2u);

    // Another header asks for itself.
    cacheFileOf (info (pluginId).clientLogo).deleteFile();
    // Without the files in the cache the new header has to ask again. The memory of what was
    // requested belongs to one header.
    cacheFileOf (info (pluginId).clientScreenshot).deleteFile();
    auto other = makeHeader();
    other->update ({ pluginId });
    // The two requests of the first header and two more from this one.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return requestsFor (pluginId) == 4; }));
}

TEST_F (PluginHeaderTest, ALateArtworkCompletionForAnotherProductIsDropped)
{
    // The plug-in's artwork arrives late; the second product's is in the cache already.
    cacheFileOf (info (pluginId).clientLogo).deleteFile();
    cacheFileOf (info (pluginId).clientScreenshot).deleteFile();
    // Only the first product is delayed, so its completion comes well after the header has moved
    // on to the second.
    TazuService::Fault slow;
    slow.path = "/logos/" + std::to_string (pluginId) + "_*";
    slow.delayMs = 700;
    service->addFault (slow);
    const auto liteScreenshot = cacheFileOf (info (litePluginId).clientScreenshot);
    // A 2:1 picture is drawn 276 wide from x 10, so the pixel at 100, 150 used below lies inside
    // it.
    writePicture (liteScreenshot, 552, 276, juce::Colours::red);
    writeLogo (cacheFileOf (info (litePluginId).clientLogo));

    auto header = makeHeader();
    header->update ({ pluginId });
    header->update ({ litePluginId });
    TazuTest::pumpUntil ([]
                         { return false; },
                         200);
    // Makes sure the late artwork is still on its way; if it had arrived already, the rest would
    // prove nothing.
    ASSERT_FALSE (cacheFileOf (info (pluginId).clientScreenshot).existsAsFile());
    EXPECT_TRUE (isRed (render (*header).getPixelAt (100, 150)));

    // The file changes behind the header's back. The header keeps showing red until something
    // makes it load again, so a completion that is wrongly accepted would turn the pixel green.
    writePicture (liteScreenshot, 552, 276, juce::Colours::lime);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cacheFileOf (info (pluginId).clientScreenshot).existsAsFile()
                                               && cacheFileOf (info (pluginId).clientLogo).existsAsFile(); }));
    TazuTest::pumpUntil ([]
                         { return false; },
                         200);
    EXPECT_TRUE (isRed (render (*header).getPixelAt (100, 150))) << "the late completion did not reload the artwork";

    // The counter-check: the new file is readable and an update picks it up, so the red above was
    // not due to a failed load.
    header->update ({ litePluginId });
    EXPECT_TRUE (isGreen (render (*header).getPixelAt (100, 150))) << "an update reloads it";
}

TEST_F (PluginHeaderTest, ACompletionForTheShownProductLoadsTheArtwork)
{
    cacheFileOf (info (pluginId).clientLogo).deleteFile();
    cacheFileOf (info (pluginId).clientScreenshot).deleteFile();
    auto header = makeHeader();
    header->update ({ pluginId });
    // The picture without artwork, taken before any download can have been delivered.
    const auto before = render (*header).getPixelAt (100, 150);
    // Renders again at each look until the screenshot covers the pixel. There is no second update,
    // so only the completion can have brought it in.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return render (*header).getPixelAt (100, 150) != before; }));
    EXPECT_TRUE (cacheFileOf (info (pluginId).clientScreenshot).existsAsFile());
}

TEST_F (PluginHeaderTest, ScreenshotsUpToTwiceAsWideAreFittedWiderOnesFilledWithFades)
{
    const struct
    {
        int width, height;
        // The picture area is 138 high, so 414 x 276 is drawn 207 wide (138 x 1.5) and 552 x 276
        // exactly 276. 828 x 276 would need 414 and is cut to 276.
        int drawnWidth;
        bool faded;
    } cases[] = {
        { 414, 276, 207, false }, // aspect 1.5
        { 552, 276, 276, false }, // aspect 2: whole, no fade
        { 828, 276, 276, true }, // aspect 3: filled, cut sides fade
    };

    auto header = makeHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        writePicture (cacheFileOf (info (pluginId).clientScreenshot), c.width, c.height, juce::Colours::red);
        cacheFileOf (info (pluginId).clientLogo).deleteFile();
        header->update ({ pluginId });
        const auto picture = render (*header);
        // The screenshot starts 10 pixels from the left. For the first row its right edge is at
        // 217, for the others at 286.
        const int left = 10, right = left + c.drawnWidth;

        // Just inside the edges a fitted picture is already full red, while a cut one is still
        // fading in.
        EXPECT_EQ (isRed (picture.getPixelAt (left + 2, 150)), ! c.faded);
        EXPECT_EQ (isRed (picture.getPixelAt (right - 3, 150)), ! c.faded);
        // Thirty pixels in from either side the fade must be over.
        EXPECT_TRUE (isRed (picture.getPixelAt (left + 30, 150)));
        EXPECT_TRUE (isRed (picture.getPixelAt (right - 30, 150)));
        EXPECT_TRUE (isRed (picture.getPixelAt ((left + right) / 2, 86))) << "the whole height is covered";
        EXPECT_TRUE (isRed (picture.getPixelAt ((left + right) / 2, 219)));
        // Just past the right edge there must be no picture: the fitted one is not stretched and
        // the filled one is clipped.
        EXPECT_FALSE (isRed (picture.getPixelAt (right + 2, 150)));
        if (c.faded)
        {
            // The fade rises inwards, so the pixel 6 in from the edge is less red than the one 18
            // in.
            EXPECT_LT (picture.getPixelAt (left + 6, 150).getRed(), picture.getPixelAt (left + 18, 150).getRed());
        }
        saveScreenshot (picture, "plugin-screenshot-" + juce::String (c.width) + "x" + juce::String (c.height));
    }
}

TEST_F (PluginHeaderTest, TheLogoTakesTheTextColourAndABadgeBesideIt)
{
    const struct
    {
        int status;
        // The age of the purchase decides "NEW" for an installed product: 3 days show it, 400 do
        // not. The update row is just as old, so its badge comes from the status alone.
        int boughtDaysAgo;
        bool badge;
    } cases[] = {
        { product::Instance::update, 400, true }, // "UPDATE"
        { product::Instance::installed, 3, true }, // "NEW"
        { product::Instance::installed, 400, false },
    };

    cacheFileOf (info (pluginId).clientScreenshot).deleteFile();
    noArtwork (pluginId);
    // Written after noArtwork, which deletes the cached files. With no screenshot the logo starts
    // at x 10.
    writeLogo (cacheFileOf (info (pluginId).clientLogo));
    auto header = makeHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " bought " + juce::String (c.boughtDaysAgo) + " days ago");
        // Changes the manager's record in place; the update below makes the header read it.
        manager->getProduct (pluginId).info.paymentDate = isoDateDaysAgo (c.boughtDaysAgo).toStdString();
        setStatus (pluginId, c.status);
        header->update ({ pluginId });
        const auto picture = render (*header);

        // The logo covers y 114 to 144, so this point is its middle. The file has #e0e0e8 there,
        // which the header must have replaced.
        EXPECT_EQ (picture.getPixelAt (30, 129), juce::Colour (0xff94aac2u)) << "the artwork's grey became the text colour";
        // The 60 x 30 logo ends at x 70; the badge starts 12 pixels right of it.
        const auto badge = picture.getPixelAt (84, 120);
        // x 84 is 2 pixels inside a badge that starts at 82. The badge is a warm colour with
        // clearly more red than blue; the background is not.
        EXPECT_EQ (badge.getRed() > badge.getBlue() + 20, c.badge);
        saveScreenshot (picture, "plugin-logo-" + juce::String (c.status) + "-" + juce::String (c.boughtDaysAgo));
    }
}

TEST_F (PluginHeaderTest, TheMenuActsOnTheProductShownWhenChosen)
{
    const struct
    {
        int status;
        // Installing is offered when there is something to fetch, and uninstalling for the states
        // with the product present, among them an incompatible one.
        bool install, uninstall;
    } cases[] = {
        { product::Instance::download, true, false },
        { product::Instance::update, true, true },
        { product::Instance::installed, false, true },
        { product::Instance::incompatible, false, true },
        { product::Instance::unknown, false, false },
    };

    auto header = makeHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        setStatus (pluginId, c.status);
        header->update ({ pluginId });
        juce::StringArray texts;
        std::vector<bool> enabled;
        // The menu is only built and read here, without being shown.
        const auto menu = header->makeProductMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            texts.add (it.getItem().text);
            enabled.push_back (it.getItem().isEnabled);
            EXPECT_FALSE (it.getItem().isTicked);
        }
        // The four entries stay the same in all states; only their enabled flags change.
        EXPECT_EQ (texts, juce::StringArray ({ "Install", "Uninstall", "Verify", "Version History" }));
        EXPECT_EQ (enabled, (std::vector<bool> { c.install, c.uninstall, true, true }));
    }

    // Verify is offered while idle only.
    manager->getProduct (pluginId).action = product::Instance::queued;
    // "Verify" is the third entry, hence the three steps of the iterator.
    const auto busyMenu = header->makeProductMenu();
    juce::PopupMenu::MenuItemIterator busy (busyMenu);
    busy.next();
    busy.next();
    busy.next();
    EXPECT_FALSE (busy.getItem().isEnabled);
    // Put back to idle, or the verification at the end would not be possible for this product.
    manager->getProduct (pluginId).action = product::Instance::none;

    // A menu opened over one product and chosen after the header moved on acts on the new one.
    setStatus (pluginId, product::Instance::installed);
    setStatus (litePluginId, product::Instance::installed);
    header->update ({ pluginId });
    // Stands for the open menu. The choice comes back as a bare item number, so the product can
    // only be the one shown at that moment.
    const auto openedOverPlugin = header->makeProductMenu();
    header->update ({ litePluginId });
    header->runMenuItem (3); // "Verify"
    EXPECT_TRUE (manager->isQueuedForVerify (litePluginId));
    EXPECT_FALSE (manager->isQueuedForVerify (pluginId));
}

TEST_F (PluginHeaderTest, MissingOrDamagedArtworkLetsTheDescriptionMoveLeftAndUp)
{
    enum Art
    {
        none,
        damaged,
        good
    };
    // A damaged file has to give the same layout as a missing one. The screenshot moves the text
    // to the right, the logo moves it down, and the two are independent.
    const struct
    {
        Art screenshot, logo;
        // With a screenshot the text starts at 306: the margin of 10, the picture's 276 and a gap
        // of 20.
        int textLeft; // where the description starts
        // Without a logo the text begins at 84. The logo ends at y 144, and 10 pixels below it the
        // text follows at 154.
        int textTop;
    } cases[] = {
        { none, none, 10, 84 },
        { damaged, damaged, 10, 84 },
        { none, good, 10, 154 },
        { good, none, 10 + 276 + 20, 84 },
        { good, good, 10 + 276 + 20, 154 },
    };

    noArtwork (pluginId); // only the files written here
    const auto screenshotFile = cacheFileOf (info (pluginId).clientScreenshot);
    const auto logoFile = cacheFileOf (info (pluginId).clientLogo);
    auto header = makeHeader();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.screenshot) + " " + juce::String ((int) c.logo));
        // Each row starts from an empty cache, so nothing remains from the row before.
        screenshotFile.deleteFile();
        logoFile.deleteFile();
        if (c.screenshot == good)
            writePicture (screenshotFile, 552, 276, juce::Colours::red);
        // A correct PNG signature followed by nonsense: the type is recognised, but decoding has
        // to fail.
        if (c.screenshot == damaged)
            screenshotFile.replaceWithText ("\x89PNG\r\n\x1a\n not a picture");
        if (c.logo == good)
            writeLogo (logoFile);
        if (c.logo == damaged)
            logoFile.replaceWithText ("<svg><g><g><rect");
        header->update ({ pluginId });
        const auto picture = render (*header);

        // The description's text: the text colour's light pixels below the title, left of the buttons.
        juce::Rectangle<int> text;
        // Measures the text by its pixels and joins them into one rectangle. The search stops at x
        // 660, before the menu button at 669, so button icons are not taken for text.
        for (int y = 80; y < 226; ++y)
            for (int x = 0; x < headerWidth - 240; ++x)
            {
                const auto p = picture.getPixelAt (x, y);
                // The logo is painted in the text colour and would be counted as text, so its area
                // is left out, with 2 spare pixels at the right for a soft edge.
                const bool inLogo = c.logo == good && y >= 114 && y < 144 && x < c.textLeft + 62;
                // The text colour 94aac2 passes with red 148 and blue 194. The red screenshot has
                // no blue and does not.
                if (! inLogo && p.getBlue() > 150 && p.getRed() > 110 && p.getRed() < p.getBlue())
                    text = text.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : text.getUnion ({ x, y, 1, 1 });
            }
        ASSERT_FALSE (text.isEmpty());
        // Letters do not begin exactly at the edge of their box, so a few pixels are allowed, more
        // above than at the side.
        EXPECT_NEAR (text.getX(), c.textLeft, 3);
        EXPECT_NEAR (text.getY(), c.textTop, 6);
    }
}

TEST_F (PluginHeaderTest, AfterTheProductsAreGoneRepaintsLookNothingUp)
{
    // Real artwork is loaded first, so that the repaints after the sign-out still have something
    // to draw.
    writeLogo (cacheFileOf (info (pluginId).clientLogo));
    writePicture (cacheFileOf (info (pluginId).clientScreenshot), 552, 276, juce::Colours::red);
    setStatus (pluginId, product::Instance::update);
    auto header = makeHeader();
    header->update ({ pluginId });
    render (*header);

    manager->reset(); // sign-out: the table is empty until the content area rebuilds
    // Starts after the reset, so that messages logged by the reset itself are not counted.
    LogWatch log;
    for (int i = 0; i < 3; ++i)
        render (*header); // with the artwork loaded before
    // This call has to find the id unknown and fall back to the empty product.
    header->update ({ pluginId }); // looks the product up once, and drops the artwork
    for (int i = 0; i < 3; ++i)
        render (*header);
    // Six repaints and one update give a single message, which is the update's. A count of 4 or 7
    // would mean that painting looks the product up.
    EXPECT_EQ (log.countContaining ("Unknown product id"), 1) << log.allText();
    EXPECT_FALSE (button (*header).isEnabled());
}
