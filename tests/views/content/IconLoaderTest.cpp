/*
 * Checks how logo files become icons: the cache name derived from a link, the reading of the image
 * formats, the rendered variants and the delivery to listeners. The static functions are tested
 * alone; the fixture then puts real files into the image cache and loads a catalogue that links to
 * them. loadIconAsync() or requestIcon() hands work to a worker, whose result reaches the entry
 * and the listener once the message loop is pumped. Some tests rely on this: by not pumping they
 * hold a delivery back and destroy the loader or release its images in between.
 */
#include "ContentFixture.h"

#include <ProductFolders.h>

#include <atomic>
#include <thread>
#include <webp/encode.h>

namespace
{
constexpr int pngId = 701;
constexpr int webpId = 702;
constexpr int svgId = 703;
constexpr int jpegId = 704;
constexpr int missingId = 705;
constexpr int unsafeId = 706;

// Stamp 0: a cached file is always current, so Metadata fetches nothing.
const juce::String pngLink = "/logos/701_pads_0.png";
const juce::String webpLink = "/logos/702_keys_0.webp";
// An SVG link carries no leading id: pad_0.svg is cached as pad.svg, while 702_keys_0.webp loses
// both its id and its stamp and becomes keys.webp.
const juce::String svgLink = "/logos/pad_0.svg";
const juce::String jpegLink = "/logos/704_photo_0.jpg";
const juce::String missingLink = "/logos/705_gone_0.png";
const juce::String unsafeLink = "/logos/706_.._0.png";

juce::File imagesFolder()
{
    return ProductFolders::applicationData().getChildFile ("cache/images");
}

/** A w x h picture: left half opaque red, right half half-transparent blue. */
juce::Image testPicture (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, w, h, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, w / 2, h);
    // An RGB image has no alpha to store, so its right half is plain blue; in ARGB that half has
    // an alpha of about 128.
    g.setColour (format == juce::Image::RGB ? juce::Colours::blue : juce::Colours::blue.withAlpha (0.5f));
    g.fillRect (w / 2, 0, w - w / 2, h);
    return image;
}

void writeWith (juce::ImageFileFormat& format, const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (format.writeImageToStream (image, out));
}

void writeWebP (const juce::Image& image, const juce::File& file)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // getPixelAt() gives straight, not premultiplied, colour, which is what the encoder
            // expects in R, G, B, A order.
            const auto c = image.getPixelAt (x, y);
            rgba.insert (rgba.end(), { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() });
        }
    uint8_t* out = nullptr;
    // Lossless, so the colours read back can be compared. The stride is in bytes, four per pixel.
    // The encoder allocates the output and returns 0 on failure; the buffer has to go back through
    // WebPFree().
    const auto size = WebPEncodeLosslessRGBA (rgba.data(), image.getWidth(), image.getHeight(), image.getWidth() * 4, &out);
    ASSERT_GT (size, 0u);
    ASSERT_TRUE (file.replaceWithData (out, size));
    WebPFree (out);
}

const char* const svgText = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">
  <rect x="0" y="0" width="10" height="10" fill="#20c040"/></svg>)";

// Counts calls per product id. A logo that could not be had is reported through iconLoaded() as
// well, so a count says that an answer came, not that there is an image. The map has no lock and
// relies on the calls arriving while the test's own thread pumps messages.
struct CountingListener : GUI_IconLoader::Listener
{
    std::map<int, int> deliveries;
    void iconLoaded (int id) override { ++deliveries[id]; }
    int total() const
    {
        int n = 0;
        for (const auto& d : deliveries)
            n += d.second;
        return n;
    }
};
} // namespace

TEST (IconLoaderNames, CacheFilesComeFromMetadatasRuleAndUnsafeNamesGiveNoLogo)
{
    struct Case
    {
        std::string link;
        juce::String name; // empty: no logo
    };
    // A bad name is refused, not repaired: one that is empty, is "..", or holds a backslash or a
    // colon gives no file at all. The case of the extension is kept, so PAD_7.SVG gives PAD.SVG.
    const Case cases[] = {
        { "https://cdn.example/logos/logo_fx_100.png", "fx.png" },
        { "/logos/110001_Deep Pads_1700000000.png", "Deep Pads.png" },
        { "/art/pad_7.svg", "pad.svg" },
        { "/art/PAD_7.SVG", "PAD.SVG" },
        { "keys_3.svg", "keys.svg" },
        { "/logos/1_name_2.webp", "name.webp" },
        { "/logos/logo.png", {} }, // no "_": an empty name
        { "", {} },
        { "/logos/1_.._2.png", {} }, // would leave the folder
        { "/logos/1_a\\b_2.png", {} },
        { "/logos/1_c:d_2.png", {} },
        { "/logos/.._7.svg", {} },
    };
    for (const auto& c : cases)
    {
        const auto file = GUI_IconLoader::getCacheFile (c.link);
        if (c.name.isEmpty())
            EXPECT_FALSE (file.has_value()) << c.link;
        else
        {
            ASSERT_TRUE (file.has_value()) << c.link;
            EXPECT_EQ (*file, imagesFolder().getChildFile (c.name)) << c.link;
        }
    }
}

TEST (IconLoaderVariants, SixVariantsOfOneLogo)
{
    // At 40 x 20 the colour border is at x 20, so x 5 samples the opaque red half and x 30 the
    // half-transparent blue one.
    const auto icon = GUI_IconLoader::renderVariants (testPicture (40, 20));
    for (const auto* image : { &icon.base, &icon.contrast, &icon.grey, &icon.greyBright })
    {
        ASSERT_TRUE (image->isValid());
        EXPECT_EQ (image->getBounds(), juce::Rectangle<int> (40, 20));
    }
    // 120 pixels wider and higher, kept at a quarter of that size.
    EXPECT_EQ (icon.glow.getBounds(), juce::Rectangle<int> (40, 35));
    // (40 + 120) / 4 is 40 and (20 + 120) / 4 is 35. The margin is 60 on each side, 15 after
    // scaling, which is where the logo starts inside the halo.
    EXPECT_EQ (icon.greyGlow.getBounds(), juce::Rectangle<int> (40, 35));
    EXPECT_FALSE (icon.loaded);

    // Grey: no colour left, tinted towards the primary text colour, faded to 0.66.
    const auto grey = icon.grey.getPixelAt (5, 10);
    // 0.66 of 255 is about 168 for the opaque red. The blue half had an alpha of 0.5 already, so
    // there the factors multiply to about 84.
    EXPECT_NEAR (grey.getAlpha(), 0.66 * 255, 2);
    EXPECT_LT (std::abs (grey.getRed() - grey.getBlue()), 60) << "the red is gone";
    EXPECT_GE (grey.getBlue(), grey.getRed()) << "tinted with 0xff94aac2";
    EXPECT_NEAR (icon.grey.getPixelAt (30, 10).getAlpha(), 0.5 * 0.66 * 255, 3);

    // Hover variants: contrast raised, the grey brightened.
    EXPECT_GE (icon.contrast.getPixelAt (5, 10).getRed(), icon.base.getPixelAt (5, 10).getRed());
    EXPECT_GT (icon.greyBright.getPixelAt (5, 10).getBrightness(), grey.getBrightness());

    // The halo: the logo (at 15..25 x 15..20) blurred out beyond its edges.
    EXPECT_GT (icon.glow.getPixelAt (20, 12).getAlpha(), 0) << "spreads above the logo";
    EXPECT_EQ (icon.glow.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_LT (icon.glow.getPixelAt (16, 17).getAlpha(), 255) << "blurred";
    EXPECT_GT (icon.glow.getPixelAt (16, 17).getRed(), icon.glow.getPixelAt (16, 17).getBlue()) << "red on the left";

    // An opaque logo without alpha channel keeps its full opacity in grey.
    const auto opaque = GUI_IconLoader::renderVariants (testPicture (8, 8, juce::Image::RGB));
    EXPECT_EQ (opaque.grey.getPixelAt (1, 1).getAlpha(), 255);

    // An invalid picture gives invalid variants, which is also how a logo that cannot be had looks
    // in a loader's entry.
    const auto none = GUI_IconLoader::renderVariants ({});
    EXPECT_FALSE (none.base.isValid() || none.glow.isValid() || none.grey.isValid());
}

TEST (IconLoaderFiles, HostileSvgLogosGiveNoIconInsteadOfACrashOrAHang)
{
    // Each of these files crashed the program or froze it when the service sent it.
    const struct
    {
        const char* name;
        juce::String text;
        // The intact logo is the control: a reader that refused everything would pass the other
        // three cases.
        bool drawn;
    } cases[] = {
        { "an intact logo", svgText, true },
        { "a use of itself", R"x(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><use id="a" xlink:href="#a"/></svg>)x", false },
        { "a quote in an end tag before 30000 groups", "<svg><a></a '>" + juce::String::repeatedString ("<g>", 30000), false },
        { "an instruction without a target", "<svg><?"
                                             "?>t</svg>",
          false },
    };
    TazuTest::TempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder / "logo.svg";
        ASSERT_TRUE (file.replaceWithText (c.text));
        EXPECT_EQ (GUI_IconLoader::readLogo (file).isValid(), c.drawn);
    }
}

class IconLoaderTest : public ContentTest
{
protected:
    void SetUp() override
    {
        ContentTest::SetUp();
        // The files must be in place before a loader asks for them, because a current copy in the
        // cache is what keeps it from downloading.
        imagesFolder().createDirectory();
        const auto picture = testPicture (64, 32);
        juce::PNGImageFormat png;
        writeWith (png, picture, imagesFolder().getChildFile ("pads.png"));
        juce::JPEGImageFormat jpeg;
        writeWith (jpeg, testPicture (64, 32, juce::Image::RGB), imagesFolder().getChildFile ("photo.jpg"));
        writeWebP (picture, imagesFolder().getChildFile ("keys.webp"));
        ASSERT_TRUE (imagesFolder().getChildFile ("pad.svg").replaceWithText (svgText));

        const auto logo = [] (const juce::String& link)
        { return "\"LOGO\":\"" + link + "\""; };
        load (catalogueOf ({}, { productRecord (pngId, "exp", "Png", logo (pngLink)), productRecord (webpId, "exp", "Webp", logo (webpLink)), productRecord (svgId, "exp", "Svg", logo (svgLink)), productRecord (jpegId, "exp", "Jpeg", logo (jpegLink)), productRecord (missingId, "exp", "Missing", logo (missingLink)), productRecord (unsafeId, "exp", "Unsafe", logo (unsafeLink)) }));
        loader = std::make_unique<GUI_IconLoader> (*manager, *metadata);
        loader->addListener (&listener);
    }

    void TearDown() override
    {
        // Two tests destroy the loader themselves, hence the null check. It has to be gone before
        // the base fixture takes down the manager and metadata it was built with.
        if (loader != nullptr)
            loader->removeAllJobs();
        loader.reset();
        ContentTest::TearDown();
    }

    // Belongs to the fixture and so outlasts a loader destroyed in the middle of a test; a late
    // delivery would still be counted here.
    CountingListener listener;
    std::unique_ptr<GUI_IconLoader> loader;
};

TEST_F (IconLoaderTest, CachedPngWebpAndSvgLogosAreDeliveredOnceWithoutADownload)
{
    for (const auto id : { pngId, webpId, svgId, jpegId })
    {
        // getIcon() only looks and starts nothing. loadIconAsync() marks the entry as requested at
        // once, but loaded stays false until the message loop runs, and this loop does not pump.
        EXPECT_FALSE (loader->getIcon (id).requested);
        loader->loadIconAsync (id);
        EXPECT_TRUE (loader->getIcon (id).requested);
        EXPECT_FALSE (loader->getIcon (id).loaded);
    }

    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return listener.total() == 4; }));
    // Nothing more arrives: the files were current, so nothing was downloaded, and every
    // job queued so far has ended and what it posted has been delivered.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return loader->getNumPendingJobs() == 0; }))
        << "the loader's jobs did not end";
    ASSERT_TRUE (TazuTest::pumpPastPosted());

    struct Expected
    {
        int id;
        juce::Rectangle<int> size;
        juce::Colour left;
    };
    const Expected expected[] = {
        { pngId, { 64, 32 }, juce::Colours::red },
        { webpId, { 64, 32 }, juce::Colours::red },
        { jpegId, { 64, 32 }, juce::Colours::red },
        { svgId, { 216, 216 }, juce::Colour (0xff20c040) }, // rasterised at 216 x 216
    };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        EXPECT_EQ (listener.deliveries[e.id], 1);
        const auto& icon = loader->getIcon (e.id);
        EXPECT_TRUE (icon.loaded);
        EXPECT_TRUE (icon.requested) << "no download answered";
        ASSERT_TRUE (icon.base.isValid());
        EXPECT_EQ (icon.base.getBounds(), e.size);
        // Adding 123 before the division rounds up the size with its 120-pixel margin: 64 x 32
        // gives 46 x 38, and the 216 x 216 SVG gives 84 x 84.
        EXPECT_EQ (icon.glow.getBounds(), juce::Rectangle<int> ((e.size.getWidth() + 123) / 4, (e.size.getHeight() + 123) / 4));
        const auto pixel = icon.base.getPixelAt (2, e.size.getHeight() / 2);
        // The tolerance of 12 leaves room for the JPEG's lossy compression.
        EXPECT_NEAR (pixel.getRed(), e.left.getRed(), 12);
        EXPECT_NEAR (pixel.getGreen(), e.left.getGreen(), 12);
        EXPECT_NEAR (pixel.getBlue(), e.left.getBlue(), 12);
        EXPECT_TRUE (icon.grey.isValid() && icon.greyBright.isValid() && icon.contrast.isValid() && icon.greyGlow.isValid());
    }

    // The WebP keeps its half-transparent half; the JPEG has none.
    EXPECT_NEAR (loader->getIcon (webpId).base.getPixelAt (50, 10).getAlpha(), 128, 2);
    // If the JPEG were treated as having an alpha channel, its grey variant would be faded to
    // about 168 here.
    EXPECT_EQ (loader->getIcon (jpegId).grey.getPixelAt (50, 10).getAlpha(), 255);
}

TEST_F (IconLoaderTest, MissingAndUnsafeLogosAreDeliveredAsNoIcon)
{
    // A link whose name would leave the image folder is neither fetched nor read, even
    // when a file of that shape exists beside it.
    ASSERT_TRUE (imagesFolder().getChildFile ("...png").replaceWithText ("x"));

    loader->loadIconAsync (missingId);
    loader->loadIconAsync (unsafeId);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return listener.total() == 2; }));
    for (const auto id : { missingId, unsafeId })
    {
        // loaded means that the question is settled, not that there is an image, so a caller has
        // to test base before drawing.
        EXPECT_TRUE (loader->getIcon (id).loaded);
        EXPECT_FALSE (loader->getIcon (id).base.isValid());
        EXPECT_FALSE (loader->getIcon (id).glow.isValid());
    }

    // getIcon never makes an entry.
    const auto& none = loader->getIcon (999);
    // Ids without an entry share one empty icon, as the equal addresses below show, so a lookup
    // adds nothing to the loader.
    EXPECT_FALSE (none.requested || none.loaded);
    EXPECT_EQ (&none, &loader->getIcon (998));
}

TEST_F (IconLoaderTest, ALoaderDestroyedWithJobsQueuedDeliversNothing)
{
    // The worker takes the first SVG job and waits for the message-manager lock, which
    // this thread holds by not pumping; the others wait in the queue.
    for (int round = 0; round < 3; ++round)
        for (const auto id : { svgId, pngId, webpId, svgId, jpegId })
            loader->loadIconAsync (id);
    // A plain sleep, since pumping would give up the lock. The SVG id has to come first in the
    // list above, or the worker would finish other jobs before it blocks.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_GT (loader->getNumPendingJobs(), 0);

    // The worker is still blocked on the lock here, so a destructor that joined it would deadlock:
    // this thread would wait for the worker and the worker for this thread.
    loader.reset(); // must neither hang nor kill the worker

    // The job that waited for the lock gives up once this thread lets it go; then what
    // the worker posted has arrived.
    ASSERT_TRUE (TazuTest::pumpUntil ([]
                                      { return GUI_IconLoader::getNumRetiredWorkers() == 0; }))
        << "the worker of the destroyed loader is never released";
    ASSERT_TRUE (TazuTest::pumpPastPosted());
    EXPECT_EQ (listener.total(), 0);
}

TEST_F (IconLoaderTest, DestroyingTheLoaderDuringASlowDecodeNeitherWaitsForItNorLetsItDeliver)
{
    // A decode that takes long (a picture of the largest size allowed) and cannot be
    // interrupted: it runs until the test lets it go, or gives up after five seconds.
    juce::WaitableEvent decoding, release;
    std::atomic<bool> decodeEnded { false }, releasedByTest { false };
    // The replacement is static, so it is not tied to this loader, and it captures the test's
    // locals by reference. The worker has to be done with it before the test returns, and the last
    // line takes it out again.
    GUI_IconLoader::setLogoReaderForTesting ([&] (const juce::File&, juce::ThreadPoolJob*)
                                             {
                                                 decoding.signal();
                                                 releasedByTest = release.wait (5000);
                                                 auto picture = testPicture (64, 32);
                                                 decodeEnded = true;
                                                 return picture; });

    loader->loadIconAsync (pngId);
    ASSERT_TRUE (decoding.wait (10000)) << "the job never started its decode";

    loader.reset(); // on the message thread, at every products change
    // Read before release is signalled, since afterwards the decode could end by itself and the
    // flag would prove nothing. If the destructor did wait, the reader would time out after five
    // seconds and set decodeEnded, so the test would fail instead of hanging.
    const bool returnedDuringTheDecode = ! decodeEnded;
    release.signal();

    EXPECT_TRUE (returnedDuringTheDecode) << "the destructor waited for the running decode";
    EXPECT_TRUE (TazuTest::pumpUntil ([]
                                      { return GUI_IconLoader::getNumRetiredWorkers() == 0; },
                                      10000))
        << "the worker of the destroyed loader is never released";
    EXPECT_TRUE (releasedByTest.load());
    pump (200);
    EXPECT_EQ (listener.total(), 0) << "a job of a destroyed loader delivered";
    GUI_IconLoader::setLogoReaderForTesting ({});
}

TEST_F (IconLoaderTest, ACardShowsItsLogoAfterTheDelivery)
{
    setState (pngId, product::Instance::installed, product::Instance::none, 1.0);
    GUI_ProductCard card (*manager, *controller, *loader);
    card.setProduct (pngId);
    // Drawing is what requests the logo, so this snapshot both records the empty state and starts
    // the load. The point (40, 68) falls on the red left half of the logo.
    const auto before = card.createComponentSnapshot (card.getLocalBounds()).getPixelAt (40, 68); // asks for it

    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return loader->getIcon (pngId).loaded; }));
    const auto after = card.createComponentSnapshot (card.getLocalBounds()).getPixelAt (40, 68);
    EXPECT_LT (before.getAlpha(), 60) << "no icon yet";
    EXPECT_GT (after.getRed(), 200) << "the installed product's icon in colour";
    EXPECT_GT (after.getAlpha(), 240) << "and fully opaque";
    const auto again = card.createComponentSnapshot (card.getLocalBounds()).getPixelAt (40, 68);
    EXPECT_EQ (again, after) << "drawn the same from the kept image";

    // Hovered: the enlarged, contrast-raised variant, as opaque.
    card.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &card, &card, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    // Hover moves by a sixth per tick, so six direct calls complete it without waiting for the
    // timer.
    for (int tick = 0; tick < 6; ++tick)
        card.timerCallback();
    const auto hovered = card.createComponentSnapshot (card.getLocalBounds()).getPixelAt (40, 68);
    EXPECT_GT (hovered.getAlpha(), 240);
    EXPECT_GT (hovered.getRed(), 200);

    // Absent: the grey variant.
    setState (pngId, product::Instance::download, product::Instance::none, 0.0);
    card.mouseExit (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &card, &card, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    for (int tick = 0; tick < 6; ++tick)
        card.timerCallback();
    const auto grey = card.createComponentSnapshot (card.getLocalBounds()).getPixelAt (40, 68);
    EXPECT_LT (std::abs (grey.getRed() - grey.getBlue()), 60);
    EXPECT_GT (grey.getAlpha(), 150) << "the grey logo at 0.66 over its halo";
}

TEST_F (IconLoaderTest, HiddenViewsKeepTheirImagesUntilTwoMoreAreHidden)
{
    // Four loaders are in play: these three and the fixture's own, which has loaded nothing here
    // but still counts as a view once it is hidden.
    std::vector<std::unique_ptr<GUI_IconLoader>> views;
    for (int i = 0; i < 3; ++i)
    {
        views.push_back (std::make_unique<GUI_IconLoader> (*manager, *metadata));
        views.back()->addListener (&listener);
        views.back()->requestIcon (pngId);
        views.back()->requestIcon (pngId); // asked twice in one turn: one request
    }
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return listener.deliveries[pngId] == 3; }));
    // Three deliveries are one per view; the extra time would let a second one from the doubled
    // requests show up.
    pump (100);
    EXPECT_EQ (listener.deliveries[pngId], 3);

    views[0]->setShown (false);
    views[1]->setShown (false);
    EXPECT_TRUE (views[0]->getIcon (pngId).base.isValid()) << "two hidden views keep their images";
    // The third view to be hidden. Two may keep their images, so views[0], hidden first, has to
    // give up its own; the limit spans separate loader objects.
    loader->setShown (false);
    EXPECT_FALSE (views[0]->getIcon (pngId).base.isValid()) << "the oldest hidden one releases";
    // Cleared along with the image, so that the requestIcon() further down loads it again.
    EXPECT_FALSE (views[0]->getIcon (pngId).requested);
    EXPECT_TRUE (views[1]->getIcon (pngId).base.isValid());
    EXPECT_TRUE (views[2]->getIcon (pngId).base.isValid()) << "a shown view keeps its images";

    // A delivery already on its way when the images go is dropped.
    views[1]->setShown (true);
    views[1]->releaseImages();
    const int before = listener.deliveries[webpId];
    views[1]->loadIconAsync (webpId);
    // The worker renders and posts, without the message loop running; its job leaves the
    // pool once it has posted.
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    // pumpUntil() would hand over the very delivery that must stay in the queue, so this wait
    // sleeps instead. The 20-second limit keeps a stuck job from hanging the test.
    while (views[1]->getNumPendingJobs() > 0 && juce::Time::getMillisecondCounter() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_EQ (views[1]->getNumPendingJobs(), 0) << "the worker did not finish its job";
    // Has to cancel the delivery already posted as well as drop the images; otherwise the pump
    // below would fill an entry that was just released.
    views[1]->releaseImages();
    pump (200);
    EXPECT_EQ (listener.deliveries[webpId], before);
    EXPECT_FALSE (views[1]->getIcon (webpId).loaded);

    // Shown again, its cards ask again and get the icon.
    views[0]->setShown (true);
    views[0]->requestIcon (pngId);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return views[0]->getIcon (pngId).base.isValid(); }));
    for (auto& view : views)
    {
        view->removeListener (&listener);
        view->removeAllJobs();
    }
}
