/*
 * Checks how the avatar button loads its picture and paints it inside a ring. Most tests put a
 * file at the one path the avatar reads, call loadPicture, paint the component into an image and
 * compare single pixels with expected colours. The last test lets a sign-in against a test service
 * supply that file instead. The file lies in the application's data folder and is shared by the
 * tests, so the fixture removes it after each one.
 */
#include "ViewTestSupport.h"

#include "AppInfo.h"
#include "views/common/GUI_Avatar.h"
#include "views/style/GuiPalette.h"

#include <ServerLogin.h>
#include <TestEnvironment.h>

#include <testing/TestService.h>

#include <gtest/gtest.h>

namespace
{
// Writes a picture of a single colour, so that a pixel sampled from the painted avatar has a known
// value. The old file is deleted first because FileOutputStream appends. The stream closes on
// return, before a caller loads the file.
juce::File writePng (const juce::File& file, int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    image.clear (image.getBounds(), colour);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

std::string rgb (juce::Colour c)
{
    return c.toDisplayString (false).toStdString();
}
} // namespace

class AvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppInfo::applicationDataFolder().createDirectory();
        // The pixel positions in the tests are worked out for this size, with the centre at (30,
        // 30).
        avatar.setSize (60, 60);
    }
    void TearDown() override { AppInfo::applicationDataFolder().getChildFile ("avatar.png").deleteFile(); }

    juce::File avatarFile() const { return AppInfo::applicationDataFolder().getChildFile ("avatar.png"); }

    // Declared before the avatar, so it is in place when the avatar is constructed and still there
    // when it is destroyed.
    ViewTest::ScopedAppLookAndFeel lookAndFeel;
    TazuTest::TempFolder temp;
    GUI_Avatar avatar;
};

TEST_F (AvatarTest, IsAnUnnamedPointingHandButtonThatTakesNoFocusOnClick)
{
    EXPECT_TRUE (avatar.getName().isEmpty());
    EXPECT_EQ (avatar.getButtonText(), "user menu");
    EXPECT_TRUE (avatar.getWantsKeyboardFocus());
    EXPECT_FALSE (avatar.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (avatar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_FALSE (avatar.picture.isValid());
}

TEST_F (AvatarTest, WithoutAReadablePictureOnlyTheRingShows)
{
    struct Row
    {
        const char* what;
        std::function<void()> prepare;
    };
    // The rows share one avatar and one path, so each prepares the path itself and the loop clears
    // it again at the end.
    const Row table[] = {
        { "no file", [this]
          { avatarFile().deleteFile(); } },
        { "damaged file", [this]
          { avatarFile().replaceWithText ("\x89PNG\r\n\x1a\n not really"); } },
        { "a folder of that name", [this]
          { avatarFile().deleteFile(); avatarFile().createDirectory(); } },
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE (row.what);
        row.prepare();
        avatar.loadPicture();
        EXPECT_FALSE (avatar.picture.isValid());
        EXPECT_FALSE (avatar.pictureHighlighted.isValid());

        const auto image = ViewTest::paintedImage (avatar);
        // One pixel in from the edge the ring may be partly covered by smoothing, hence the wide
        // tolerance. The alpha checks below expect full transparency, both in the middle and in
        // the corner.
        EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (30, 1), GuiPalette::primaryText), 60) << "ring at the top";
        EXPECT_LE (ViewTest::colourDistance (image.getPixelAt (1, 30), GuiPalette::primaryText), 60) << "ring at the left";
        EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0) << "nothing inside";
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "nothing outside";
        // Recursive because the last row leaves a folder in place of the file.
        avatarFile().deleteRecursively();
    }
}

TEST_F (AvatarTest, AWidePictureIsFittedIntoTheCircleNotStretched)
{
    const juce::Colour red (0xffff0000);
    // Twice as wide as high: scaled by 0.25 to fit the circle's diameter of 50, it covers x from 5
    // to 55 and y from 17.5 to 42.5. A stretched picture would fill the circle and colour the
    // points above and below.
    writePng (avatarFile(), 200, 100, red);
    avatar.loadPicture();
    ASSERT_TRUE (avatar.picture.isValid());

    // Circle of the picture: centre (30, 30), radius 25; the picture fills 50 x 25 of it.
    const auto image = ViewTest::paintedImage (avatar);
    ViewTest::writeScreenshot (image, "avatar-wide-picture");
    struct Row
    {
        juce::Point<int> p;
        bool red;
        const char* where;
    };
    // The last two points lie in the picture's rectangle but 24 across and 11 down or up from the
    // centre, a distance of about 26.4, just past the radius of 25. The point (7, 30) is 23 away
    // and still inside.
    const Row table[] = {
        { { 30, 30 }, true, "centre" },
        { { 7, 30 }, true, "left, inside the circle" },
        { { 52, 30 }, true, "right, inside the circle" },
        { { 30, 12 }, false, "above the picture, inside the circle" },
        { { 30, 48 }, false, "below the picture, inside the circle" },
        { { 6, 19 }, false, "inside the picture's rectangle, outside the circle" },
        { { 54, 41 }, false, "inside the picture's rectangle, outside the circle" },
    };
    // Compares two truth values, so a red pixel where none belongs fails just like a missing one.
    for (const auto& row : table)
        EXPECT_EQ (ViewTest::colourDistance (image.getPixelAt (row.p.x, row.p.y), red) <= 8, row.red) << row.where << " " << rgb (image.getPixelAt (row.p.x, row.p.y));
}

TEST_F (AvatarTest, UnderThePointerThePictureHasMoreContrast)
{
    // With the factor 1.3, red goes from 160 to 169.6, green from 96 to 86.4 and blue from 64 to
    // 44.8. The channels lie on both sides of the middle and none reaches 0 or 255, where clipping
    // would hide the factor.
    const juce::Colour colour (0xffa06040);
    writePng (avatarFile(), 64, 64, colour);
    avatar.loadPicture();

    const auto normal = ViewTest::paintedImage (avatar).getPixelAt (30, 30);
    // Sets the hover state directly, without a real pointer and without loading the picture again.
    avatar.setState (juce::Button::buttonOver);
    const auto over = ViewTest::paintedImage (avatar).getPixelAt (30, 30);

    EXPECT_LE (ViewTest::colourDistance (normal, colour), 2);
    // Contrast 30: each channel's distance from mid-grey grows by 30 %.
    EXPECT_NEAR (over.getRed(), 128 + (0xa0 - 128) * 1.3, 3);
    EXPECT_NEAR (over.getGreen(), 128 + (0x60 - 128) * 1.3, 3);
    EXPECT_NEAR (over.getBlue(), 128 + (0x40 - 128) * 1.3, 3);
    EXPECT_EQ (avatar.picture.getPixelAt (5, 5), colour) << "the picture itself is unchanged";
}

TEST_F (AvatarTest, EachSignInShowsThatAccountsPicture)
{
    TazuService::TestService service;
    ASSERT_TRUE (service.ok()) << service.error();
    // Works in the same data folder that the avatar reads from; the loop confirms that both name
    // the same file.
    Tazu::ServerLogin login (AppInfo::applicationDataFolder(), "dorvo", service.baseUrl());

    // Turns the asynchronous sign-in into a yes or no by running the message loop until the
    // callback has fired. The callback stores ok before done, and ok is read after the wait has
    // succeeded.
    auto signIn = [&] (const juce::String& user, const juce::String& password)
    {
        bool done = false, ok = false;
        login.loginWithCredentials (user, password, "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult result)
                                    { ok = result.ok && login.errorMessage.empty(); done = true; });
        return TazuTest::pumpUntil ([&]
                                    { return done; })
               && ok;
    };

    std::vector<juce::Colour> centres;
    for (auto [user, password] : { std::pair { "demo@dorvo.example", "dorvo-demo" }, std::pair { "welko-only@dorvo.example", "dorvo-welko" } })
    {
        SCOPED_TRACE (user);
        ASSERT_TRUE (signIn (user, password));
        ASSERT_EQ (login.getAvatarFile(), avatarFile());
        // Same avatar object for both accounts, so the second round also shows that a new file
        // replaces a picture already loaded.
        avatar.loadPicture(); // what "load_data" does
        ASSERT_TRUE (avatar.picture.isValid());

        const auto fromFile = juce::ImageFileFormat::loadFrom (avatarFile());
        const auto shown = ViewTest::paintedImage (avatar).getPixelAt (30, 30);
        // The picture's middle pixel lands at the avatar's centre whatever the picture's size.
        // Scaling blends neighbouring pixels, so the match is approximate.
        const auto expected = fromFile.getPixelAt (fromFile.getWidth() / 2, fromFile.getHeight() / 2);
        EXPECT_LE (ViewTest::colourDistance (shown, expected), 12) << rgb (shown) << " " << rgb (expected);
        centres.push_back (shown);
        ViewTest::writeScreenshot (ViewTest::paintedImage (avatar), "avatar-" + juce::String (user).upToFirstOccurrenceOf ("@", false, false));
    }
    ASSERT_EQ (centres.size(), 2u);
    // Relies on the two accounts having pictures with clearly different middles. The gap required
    // is larger than the tolerance of 12 used above.
    EXPECT_GT (ViewTest::colourDistance (centres[0], centres[1]), 20) << "the second account's picture replaced the first";
}
