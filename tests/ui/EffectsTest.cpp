/*
 * Checks image effects, picture decoding, SVG drawing and the lambda timer, mostly on tiny
 * pictures built in memory whose pixel values can be worked out by hand. Decoders get intact data
 * first and then cut or altered copies, and must answer with an invalid image or one of acceptable
 * size, not with a crash. Timers and drawing from other threads depend on the message thread, so
 * those tests run its loop through pumpUntil while they wait. Tolerances allow for rounding,
 * premultiplied alpha or lossy compression.
 */
#include "TestEnvironment.h"
#include "effects/ImageEffects.h"
#include "effects/LambdaTimer.h"
#include "effects/PngJpegImage.h"
#include "effects/SvgRasteriser.h"
#include "effects/WebpImage.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstring>
#include <memory>
#include <thread>

namespace
{
// An Image is a handle to shared pixels, so the one returned shows what was painted through the
// graphics context.
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour c)
{
    juce::Image image (format, w, h, true);
    juce::Graphics g (image);
    g.fillAll (c);
    return image;
}

TEST (StackBlur, UniformImageStaysUniform)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        auto image = filled (format, 30, 20, juce::Colour (0xff336699));
        // Read back instead of compared with the colour passed in, because a single-channel image
        // keeps only the alpha.
        const auto before = image.getPixelAt (5, 5);
        Tazu::stackBlur (image, 6);
        // The samples include the borders, where the blur window reaches outside the picture. If
        // missing neighbours counted as 0, the edges would darken.
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 30; x += 3)
                ASSERT_EQ (image.getPixelAt (x, y), before) << x << "," << y;
    }
}

TEST (StackBlur, SpreadsAPointSymmetricallyWithinTheRadius)
{
    // With 20 pixels on either side of the point, a radius of 4 stays clear of the borders.
    juce::Image image (juce::Image::SingleChannel, 41, 41, true);
    image.setPixelAt (20, 20, juce::Colours::white);
    Tazu::stackBlur (image, 4);

    auto a = [&] (int x, int y)
    { return image.getPixelAt (x, y).getAlpha(); };
    // The weights along a row are 1 2 3 4 5 4 3 2 1, together 25, and the column adds a factor of
    // 5/25. That gives about 8 one pixel from the centre, 4 at three pixels and 2 at four.
    EXPECT_GT (a (20, 20), a (21, 20));
    EXPECT_GT (a (21, 20), a (23, 20));
    EXPECT_EQ (a (16, 20), a (24, 20));
    EXPECT_EQ (a (20, 17), a (20, 23));
    // Five pixels away is the first position that the window no longer reaches.
    EXPECT_EQ (a (25, 20), 0) << "nothing beyond the radius";
    EXPECT_EQ (a (20, 15), 0);
    // Triangle weights: centre gets 255 * (5/25)^2 = 10.2.
    EXPECT_EQ (a (20, 20), 10);
}

TEST (StackBlur, RadiusIsClamped)
{
    // Reads two pixels from the point, the furthest that a radius of 2 reaches. An unraised radius
    // of 0 or 1 would give 0 there.
    auto blurred = [] (int radius)
    {
        juce::Image image (juce::Image::SingleChannel, 21, 1, true);
        image.setPixelAt (10, 0, juce::Colours::white);
        Tazu::stackBlur (image, radius);
        return image.getPixelAt (12, 0).getAlpha();
    };
    EXPECT_EQ (blurred (0), blurred (2)) << "raised to 2";
    EXPECT_EQ (blurred (1), blurred (2));
    // Two pixels out, radius 3 has weight 2 of 16 and radius 2 has weight 1 of 9, so the values
    // differ.
    EXPECT_NE (blurred (3), blurred (2));

    juce::Image wide (juce::Image::SingleChannel, 600, 1, true);
    wide.setPixelAt (300, 0, juce::Colours::white);
    // A real copy is needed: plain assignment would share the pixels, and both blurs would work on
    // the same picture.
    auto copy = wide.createCopy();
    Tazu::stackBlur (wide, 1000);
    // At radius 254 the weights add up to 255 * 255, so the centre keeps about 1 of its 255. At
    // 1000 it would drop below 1.
    Tazu::stackBlur (copy, 254);
    EXPECT_EQ (wide.getPixelAt (300, 0), copy.getPixelAt (300, 0)) << "cut to 254";
}

TEST (ImageEffects, GreyScaleContrastBrightness)
{
    auto image = filled (juce::Image::ARGB, 4, 4, juce::Colour (200, 100, 50));
    Tazu::applyGreyScale (image);
    const auto grey = image.getPixelAt (1, 1);
    EXPECT_EQ (grey.getRed(), grey.getGreen());
    EXPECT_EQ (grey.getGreen(), grey.getBlue());
    // The weighted sum is 60 + 59 + 5.5 = 124.5, so either way of rounding passes.
    EXPECT_NEAR (grey.getRed(), 0.30 * 200 + 0.59 * 100 + 0.11 * 50, 1.0);

    auto mid = filled (juce::Image::RGB, 2, 2, juce::Colour (100, 100, 100));
    // 100 lies below the middle, so more contrast must make it darker.
    Tazu::applyContrast (mid, 100.0f);
    EXPECT_LT (mid.getPixelAt (0, 0).getRed(), 100) << "further from mid-grey";
    auto flat = filled (juce::Image::RGB, 2, 2, juce::Colour (10, 240, 100));
    // The lowest contrast pulls all values to the middle, whether they start at 10 or at 240.
    Tazu::applyContrast (flat, -100.0f);
    EXPECT_NEAR (flat.getPixelAt (0, 0).getGreen(), 128, 1);
    EXPECT_NEAR (flat.getPixelAt (0, 0).getRed(), 128, 1);

    auto bright = filled (juce::Image::ARGB, 2, 2, juce::Colour (100, 100, 100).withAlpha (0.5f));
    Tazu::applyBrightnessContrast (bright, 20.0f, 0.0f);
    const auto b = bright.getPixelAt (0, 0);
    // Brightness 20 adds 20 percent of 255, that is 51, to the 100. The pixel is half transparent
    // and stored premultiplied, so the sum comes out right only if it is worked out on the
    // straight colour.
    EXPECT_NEAR (b.getRed(), 151, 2);
    EXPECT_NEAR (b.getAlpha(), 128, 1) << "alpha kept";
}

TEST (ImageEffects, AnImageThatDidNotDecodeIsLeftAlone)
{
    // What loadImage gives for bytes that are no picture, as a logo from the network may be.
    const char garbage[] = "RIFF\x10\0\0\0WEBPnot a picture";
    auto image = Tazu::loadImage (garbage, sizeof (garbage));
    ASSERT_FALSE (image.isValid());

    // None of these calls may touch pixel data, as an invalid image has none. The last blend has
    // the invalid image as its source and must leave the target as it was.
    Tazu::applyGreyScale (image);
    Tazu::applyContrast (image, 50.0f);
    Tazu::applyBrightnessContrast (image, 20.0f, 10.0f);
    Tazu::stackBlur (image, 4);
    Tazu::applyBlend (image, juce::Colours::red, Tazu::BlendMode::normal);
    auto target = filled (juce::Image::ARGB, 4, 4, juce::Colours::blue);
    Tazu::applyBlend (target, image, Tazu::BlendMode::normal);
    EXPECT_FALSE (image.isValid());
    EXPECT_EQ (target.getPixelAt (1, 1), juce::Colours::blue);
}

TEST (ImageEffects, BlendModes)
{
    using M = Tazu::BlendMode;
    struct Row
    {
        M mode;
        // Source, destination and result for one channel. The order matters for subtract, which
        // takes the source from the destination: 200 - 50 = 150.
        int s, d, expected;
    };
    // Some rows worked out: multiply is 128 * 200 / 255 = 100.4, screen is 255 - 127 * 55 / 255 =
    // 227.6, and add stops at 255 instead of wrapping round at 300. Overlay with a dark
    // destination doubles the product: 2 * 128 * 64 / 255 = 64.3.
    const Row rows[] = {
        { M::normal, 10, 200, 10 },
        { M::multiply, 128, 200, 100 },
        { M::screen, 128, 200, 228 },
        { M::darken, 10, 200, 10 },
        { M::lighten, 10, 200, 200 },
        { M::add, 100, 200, 255 },
        { M::subtract, 50, 200, 150 },
        { M::difference, 250, 200, 50 },
        { M::overlay, 128, 64, 64 },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Tazu::blendChannel (row.mode, (juce::uint8) row.s, (juce::uint8) row.d), row.expected) << (int) row.mode;

    auto dst = filled (juce::Image::ARGB, 10, 10, juce::Colour (200, 200, 200));
    const auto src = filled (juce::Image::ARGB, 4, 4, juce::Colour (128, 128, 128));
    // Placed at 8, 8, the 4 x 4 source overlaps only the last two rows and columns; the rest of it
    // must be clipped and not written past the edge.
    Tazu::applyBlend (dst, src, M::multiply, 1.0f, { 8, 8 });
    EXPECT_EQ (dst.getPixelAt (9, 9), juce::Colour (100, 100, 100));
    EXPECT_EQ (dst.getPixelAt (7, 7), juce::Colour (200, 200, 200)) << "outside the source";

    auto half = filled (juce::Image::ARGB, 2, 2, juce::Colour (200, 200, 200));
    Tazu::applyBlend (half, src, M::normal, 0.5f);
    // Half of 128 plus half of 200 is 164.
    EXPECT_NEAR (half.getPixelAt (0, 0).getRed(), 164, 1);

    // Blending a plain colour must keep the picture's own alpha, here a quarter of 255. At that
    // alpha one step in the stored value is about four in the colour read back, hence the wider
    // tolerances.
    auto tinted = filled (juce::Image::ARGB, 2, 2, juce::Colours::white.withAlpha (0.25f));
    Tazu::applyBlend (tinted, juce::Colours::red, M::multiply);
    const auto t = tinted.getPixelAt (0, 0);
    EXPECT_NEAR (t.getAlpha(), 64, 1);
    EXPECT_NEAR (t.getGreen(), 0, 2);
    EXPECT_NEAR (t.getRed(), 255, 3);
}

// Makes a picture with red on the left and blue on the right, opaque in the upper half and
// transparent in the lower. Lossless encoding keeps the colours, so that the test can compare them
// exactly.
juce::MemoryBlock encodeWebP (int w, int h)
{
    std::vector<uint8_t> rgba ((size_t) (w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = &rgba[(size_t) ((y * w + x) * 4)];
            const bool left = x < w / 2;
            p[0] = left ? 255 : 0;
            p[1] = 0;
            p[2] = left ? 0 : 255;
            p[3] = y < h / 2 ? 255 : 0;
        }
    uint8_t* out = nullptr;
    // The encoder allocates the output itself and returns 0 on failure, which the caller's check
    // of the block's size catches.
    const auto size = WebPEncodeLosslessRGBA (rgba.data(), w, h, w * 4, &out);
    // Copies the bytes, so the encoder's buffer can be released right after.
    juce::MemoryBlock block (out, size);
    WebPFree (out);
    return block;
}

TEST (WebP, DecodesAndHandsOtherFormatsToJuce)
{
    const auto webp = encodeWebP (16, 8);
    ASSERT_GT (webp.getSize(), 0u);
    EXPECT_TRUE (Tazu::isWebP (webp.getData(), webp.getSize()));

    const auto image = Tazu::loadImage (webp.getData(), webp.getSize());
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 16);
    EXPECT_EQ (image.getHeight(), 8);
    // The three samples lie in the red opaque part, the blue opaque part and the transparent lower
    // half.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (12, 2), juce::Colour (0, 0, 255));
    EXPECT_EQ (image.getPixelAt (2, 6).getAlpha(), 0);

    // PNG through JUCE.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (filled (juce::Image::ARGB, 5, 3, juce::Colours::green), png);
    const auto fromPng = Tazu::loadImage (png.getData(), png.getDataSize());
    EXPECT_EQ (fromPng.getWidth(), 5);
    EXPECT_EQ (fromPng.getPixelAt (1, 1), juce::Colours::green);

    // Broken and empty input.
    auto broken = webp;
    // A WebP file starts with 12 bytes of container header and 8 bytes of chunk header. The cut
    // leaves exactly these: a valid start with no picture data behind it.
    broken.setSize (20);
    EXPECT_FALSE (Tazu::loadImage (broken.getData(), broken.getSize()).isValid());
    // A null pointer with size 0 is valid input and means no picture.
    EXPECT_FALSE (Tazu::loadImage (nullptr, 0).isValid());
    const char junk[] = "not an image at all";
    EXPECT_FALSE (Tazu::loadImage (junk, sizeof (junk)).isValid());

    TazuTest::TempFolder folder;
    auto file = folder / "logo.webp";
    file.replaceWithData (webp.getData(), webp.getSize());
    // The overload for files must reach the same decoder, and a missing file gives an invalid
    // image like any other failure.
    EXPECT_EQ (Tazu::loadImage (file).getWidth(), 16);
    EXPECT_FALSE (Tazu::loadImage (folder / "missing.webp").isValid());
}

TEST (PngAndJpeg, DecodeIntactFilesAndRefuseDamagedOnesWithoutCrashing)
{
    // A picture with a half-transparent half, as PNG and as JPEG.
    juce::Image source (juce::Image::ARGB, 16, 12, true);
    {
        juce::Graphics g (source);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 8, 12);
        g.setColour (juce::Colours::blue.withAlpha ((juce::uint8) 0x80));
        g.fillRect (8, 0, 8, 12);
    }
    juce::MemoryOutputStream pngStream, jpegStream;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (source, pngStream));
    // JPEG has no alpha channel, so the picture is converted first.
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (source.convertedToFormat (juce::Image::RGB), jpegStream));
    const juce::MemoryBlock png (pngStream.getData(), pngStream.getDataSize());
    const juce::MemoryBlock jpeg (jpegStream.getData(), jpegStream.getDataSize());

    const auto fromPng = Tazu::loadImage (png.getData(), png.getSize());
    ASSERT_TRUE (fromPng.isValid());
    EXPECT_EQ (fromPng.getBounds(), source.getBounds());
    EXPECT_EQ (fromPng.getPixelAt (2, 2), juce::Colours::red);
    const auto half = fromPng.getPixelAt (12, 6), expected = source.getPixelAt (12, 6);
    EXPECT_EQ (half.getAlpha(), expected.getAlpha());
    // PNG stores the straight colour and JUCE's ARGB images the premultiplied one. Skipping the
    // conversion would be far outside this tolerance at half alpha.
    EXPECT_NEAR (half.getBlue(), expected.getBlue(), 5) << "straight alpha premultiplied again";
    EXPECT_EQ (half.getRed(), 0);

    const auto fromJpeg = Tazu::loadImage (jpeg.getData(), jpeg.getSize());
    ASSERT_TRUE (fromJpeg.isValid());
    EXPECT_EQ (fromJpeg.getBounds(), source.getBounds());
    const auto red = fromJpeg.getPixelAt (2, 2);
    // JPEG does not give back the exact colour, so red is recognised by limits.
    EXPECT_GT (red.getRed(), 200);
    EXPECT_LT (red.getBlue(), 60);

    // Damaged copies, as a logo or an avatar from the network may arrive. Each of them
    // crashed the process when handed to JUCE's loaders.
    auto damaged = [] (const juce::MemoryBlock& intact, size_t keep, int flipAt)
    {
        juce::MemoryBlock copy (intact.getData(), juce::jmin (keep, intact.getSize()));
        if (flipAt >= 0 && (size_t) flipAt < copy.getSize())
            copy[(size_t) flipAt] = (char) (copy[(size_t) flipAt] ^ 0x5a);
        return copy;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    // The positions follow the PNG layout: 8 bytes of signature, then 25 bytes of header chunk
    // whose checksum starts at byte 29, so byte 33 is the first one after the header. The file
    // ends with the 12-byte end chunk, preceded by the pixel data's 4-byte checksum; 20 bytes from
    // the end is therefore still pixel data.
    const Case cases[] = {
        { "PNG with a wrong header checksum", damaged (png, png.getSize(), 29) },
        { "PNG with a damaged signature", damaged (png, png.getSize(), 5) },
        { "PNG cut in half", damaged (png, png.getSize() / 2, -1) },
        { "PNG cut after its header", damaged (png, 33, -1) },
        { "PNG with damaged pixel data", damaged (png, png.getSize(), (int) png.getSize() - 20) },
        { "JPEG cut in half", damaged (jpeg, jpeg.getSize() / 2, -1) },
        { "JPEG cut after its start", damaged (jpeg, 12, -1) },
        { "JPEG signature only", damaged (jpeg, 3, -1) },
    };

    for (const auto& c : cases)
    {
        // Whatever is decoded from a damaged JPEG must have the full size of the original, so a
        // caller never gets a picture of odd dimensions.
        const auto image = Tazu::loadImage (c.bytes.getData(), c.bytes.getSize());
        // A damaged JPEG may still give its decodable part; a PNG never does.
        if (Tazu::PngJpegImage::isPng (c.bytes.getData(), c.bytes.getSize()))
            EXPECT_FALSE (image.isValid()) << c.name;
        else
            EXPECT_TRUE (! image.isValid() || image.getBounds() == source.getBounds()) << c.name;
    }
}

TEST (SvgRaster, EmbeddedPicturesOnlyWhenTheyDecodeAndNoLinkedFiles)
{
    juce::MemoryOutputStream pngStream;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (filled (juce::Image::ARGB, 10, 10, juce::Colours::red), pngStream));
    const juce::MemoryBlock png (pngStream.getData(), pngStream.getDataSize());
    juce::MemoryOutputStream jpegStream;
    ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (filled (juce::Image::RGB, 64, 64, juce::Colours::red), jpegStream));
    const juce::MemoryBlock jpeg (jpegStream.getData(), jpegStream.getDataSize());
    auto damagedPng = png;
    damagedPng[29] = (char) (damagedPng[29] ^ 0x5a); // header checksum

    TazuTest::TempFolder folder;
    const auto linked = folder / "linked.png";
    // The linked file is intact, so only the fact that it is a link can keep it out of the
    // drawing.
    ASSERT_TRUE (linked.replaceWithData (png.getData(), png.getSize()));

    // A blue rectangle covers the whole 20 x 10 area and the picture its left half. It is nested
    // in a group, so a search of the top level alone would miss it.
    auto svgWith = [] (const juce::String& link)
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 20 10\">"
               "<rect width=\"20\" height=\"10\" fill=\"#0000ff\"/>"
               "<g><image x=\"0\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\""
               + link + "\"/></g></svg>";
    };
    struct Case
    {
        const char* name;
        juce::String link;
        // Whether the left half shows the red picture; otherwise the blue rectangle must show
        // through.
        bool pictureDrawn;
    };
    const Case cases[] = {
        { "intact embedded PNG", "data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getSize()), true },
        { "damaged embedded PNG", "data:image/png;base64," + juce::Base64::toBase64 (damagedPng.getData(), damagedPng.getSize()), false },
        { "linked local file", linked.getFullPathName(), false },
        { "intact embedded JPEG", "data:image/jpeg;base64," + juce::Base64::toBase64 (jpeg.getData(), jpeg.getSize()), true },
        { "JPEG cut after its start", "data:image/jpeg;base64," + juce::Base64::toBase64 (jpeg.getData(), 12), false },
    };
    for (const auto& c : cases)
    {
        // Drawn at twice the size, so the picture covers x 0 to 19. The sample at 10 lies in it,
        // the one at 30 in the blue half.
        const auto image = Tazu::rasteriseSvg (svgWith (c.link), 40, 20);
        // A refused picture must not spoil the whole drawing, so the result is valid in all cases.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getPixelAt (30, 10), juce::Colours::blue) << c.name << ": the rest is drawn";
        const auto left = image.getPixelAt (10, 10); // JPEG reds are near red only
        EXPECT_EQ (left.getRed() > 200 && left.getBlue() < 60, c.pictureDrawn) << c.name << " " << left.toString();
    }
}

TEST (SvgRaster, ElementsNestedTooDeeplyAreRefusedNotACrash)
{
    // The comment and the CDATA section hold a <g> that opens nothing, and the class attribute has
    // a > inside its quotes. Text that only looks like a tag must not upset the judgement of
    // depth.
    auto nested = [] (int depth)
    {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><!-- <g> --><![CDATA[<g>]]>"
               + juce::String::repeatedString ("<g class='a>b'>", depth) + "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/>"
               + juce::String::repeatedString ("</g>", depth) + "</svg>";
    };
    // 200 levels must still be drawn, so the limit cannot simply be set very low.
    const auto shallow = Tazu::rasteriseSvg (nested (200), 10, 10);
    ASSERT_TRUE (shallow.isValid());
    EXPECT_EQ (shallow.getPixelAt (5, 5), juce::Colours::red);

    // JUCE's parsers recurse per level and ran out of stack on this one.
    EXPECT_FALSE (Tazu::rasteriseSvg (nested (20000), 10, 10).isValid());
}

TEST (SvgRaster, DrawsFittedAndFromOtherThreads)
{
    const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>");
    const auto image = Tazu::rasteriseSvg (svg, 40, 20);
    ASSERT_TRUE (image.isValid());
    // The 10 x 10 drawing is scaled by 2 to fit the height and covers x 10 to 29 of the 40. The
    // middle is red and x 2 lies in the empty margin.
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (2, 10).getAlpha(), 0) << "proportions kept, centred";

    // Three kinds of refusal: text without markup, markup whose root is not svg, and a width of
    // zero.
    EXPECT_FALSE (Tazu::rasteriseSvg ("not markup", 10, 10).isValid());
    EXPECT_FALSE (Tazu::rasteriseSvg ("<html><body/></html>", 10, 10).isValid());
    EXPECT_FALSE (Tazu::rasteriseSvg (svg, 0, 10).isValid());

    juce::Image fromThread;
    std::thread worker ([&]
                        { fromThread = Tazu::rasteriseSvg (svg, 10, 10); });
    // The message loop has to run while the worker draws, because drawing from another thread can
    // depend on the message thread. Joining first could leave both waiting for each other.
    const bool done = TazuTest::pumpUntil ([&]
                                           { return fromThread.isValid(); },
                                           5000);
    worker.join();
    // Checked only after the join: leaving the test with a thread still joinable would end the
    // program.
    ASSERT_TRUE (done);
    EXPECT_EQ (fromThread.getPixelAt (5, 5), juce::Colours::red);
}

TEST (SvgRaster, APoolJobDrawsAndGivesUpWaitingForTheLockWhenToldToExit)
{
    const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"#00ff00\"/></svg>");

    // Passes itself to rasteriseSvg, so that the wait in there can notice when the pool asks the
    // job to stop.
    struct Job : juce::ThreadPoolJob
    {
        explicit Job (juce::String textIn) : juce::ThreadPoolJob ("svg"), text (std::move (textIn)) {}
        JobStatus runJob() override
        {
            started = true;
            image = Tazu::rasteriseSvg (text, 10, 10, this);
            // Set after the image is stored, so whoever sees finished can read the image.
            finished = true;
            return jobHasFinished;
        }
        juce::String text;
        juce::Image image;
        std::atomic<bool> started { false }, finished { false };
    };

    juce::ThreadPool pool (1);

    // With the message thread free, the job draws.
    Job drawing (svg);
    // False leaves ownership with the test, as the job lives on the stack and the pool must not
    // delete it.
    pool.addJob (&drawing, false);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return drawing.finished.load(); },
                                      5000));
    EXPECT_EQ (drawing.image.getPixelAt (5, 5), juce::Colours::lime);

    // With the message thread busy here, the job waits for the lock until it is told to exit.
    Job waiting (svg);
    pool.addJob (&waiting, false);
    // Sleeps without running the message loop, so the message thread stays busy from the job's
    // point of view.
    while (! waiting.started)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Gives the job time to get from its started flag to the wait for the lock.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (waiting.finished.load());
    // True tells the job to exit, and the call then waits up to 5 seconds for it to end. If the
    // job ignored the request, it would wait for a lock that this blocked thread does not give up.
    EXPECT_TRUE (pool.removeJob (&waiting, true, 5000)) << "the wait gave up";
    EXPECT_TRUE (waiting.finished.load());
    // Giving up counts as a failure to draw, not as an empty picture.
    EXPECT_FALSE (waiting.image.isValid());
}

TEST (LambdaTimerTest, CallsItsFunction)
{
    int ticks = 0;
    // The function refers to the timer it belongs to, which works because it is first called after
    // startTimer, when the variable has been constructed.
    Tazu::LambdaTimer timer ([&]
                             {
        if (++ticks == 3)
            timer.stopTimer(); });
    timer.startTimer (5);
    // Timer callbacks arrive on the message thread, so there are no ticks unless the loop runs
    // here.
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ticks == 3; },
                                      3000));
    EXPECT_FALSE (timer.isTimerRunning());
}

namespace LambdaTimerSelfDelete
{
    // Kept outside the test, so that the function can use them after deleting its timer without
    // relying on its own captures.
    Tazu::LambdaTimer* timer = nullptr;
    // Watches the captured token without keeping it alive, and so shows whether the function
    // object still exists.
    std::weak_ptr<int> capture;
    int calls = 0;
    bool captureAliveAfterDelete = false;
} // namespace LambdaTimerSelfDelete

TEST (LambdaTimerTest, FunctionMayDeleteItsTimer)
{
    namespace s = LambdaTimerSelfDelete;
    auto token = std::make_shared<int> (1);
    s::capture = token;
    // Moving the token leaves the function's capture as its only owner. The weak pointer then
    // expires exactly when the function object is destroyed.
    s::timer = new Tazu::LambdaTimer ([token = std::move (token)]
                                      {
        // Only globals from here on: the one-shot pattern deletes the timer first.
        ++s::calls;
        delete s::timer;
        s::timer = nullptr;
        // Evaluated while the function is still running, after its timer is gone: the token must
        // be alive, so the timer has to keep the function until the call returns.
        s::captureAliveAfterDelete = ! s::capture.expired(); });
    s::timer->startTimer (5);
    EXPECT_TRUE (TazuTest::pumpUntil ([]
                                      { return s::timer == nullptr; },
                                      3000));
    EXPECT_EQ (s::calls, 1);
    EXPECT_TRUE (s::captureAliveAfterDelete) << "the running function was destroyed under itself";
    // The other side of it: once the call is over nothing may hold on to the function, or its
    // captures would leak.
    EXPECT_TRUE (s::capture.expired()) << "and released afterwards";
}

} // namespace

TEST (Gif, DecodesTheFirstFrameAndSurvivesEveryTruncationAndDamage)
{
    // 2 x 2: red, lime / blue, white.
    const unsigned char gif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0xf1, 0x03, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x34, 0x05, 0x00, 0x3b };
    const auto image = Tazu::loadImage (gif, sizeof (gif));
    ASSERT_TRUE (image.isValid());
    // Stops the test here on a wrong size, as the pixels read below would then mean nothing.
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 2, 2));
    EXPECT_EQ (image.getPixelAt (0, 0).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), juce::Colour (0, 255, 0).getARGB());
    EXPECT_EQ (image.getPixelAt (0, 1).getARGB(), juce::Colours::blue.getARGB());
    EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), juce::Colours::white.getARGB());

    // Cut at every length and with every byte flipped: never a crash, never a wrong size.
    for (size_t length = 0; length < sizeof (gif); ++length)
    {
        // Length 0 is included. A cut file may still decode, but then only at the full 2 x 2 size.
        const auto cut = Tazu::loadImage (gif, length);
        EXPECT_TRUE (! cut.isValid() || cut.getBounds() == image.getBounds()) << length;
    }
    for (size_t i = 0; i < sizeof (gif); ++i)
    {
        unsigned char damaged[sizeof (gif)];
        std::memcpy (damaged, gif, sizeof (gif));
        // Starts from a fresh copy and inverts all bits of a single byte, so no two damages add
        // up.
        damaged[i] ^= 0xff;
        const auto result = Tazu::loadImage (damaged, sizeof (damaged));
        // A changed byte may hit the size fields, so another size is acceptable here. GIF can
        // state up to 65535 per side; anything above 16384 has to be refused rather than
        // allocated.
        EXPECT_TRUE (! result.isValid() || (result.getWidth() <= 16384 && result.getHeight() <= 16384)) << i;
    }
}
