#include "JourneyDriver.h"

#include <gtest/gtest.h>

namespace
{
using namespace Journeys;

constexpr int farnholtFreeHats = 120103;
constexpr int farnholtTapeKits = 120101;

/** Pixels of text colour (bright) in a band of the window. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.55f)
                ++count;
    return count;
}

float brightnessAt (const juce::Image& image, Point p)
{
    return image.getPixelAt (p.x, p.y).getPerceivedBrightness();
}

using Journey = JourneyFixture;

TEST_F (Journey, FirstStartAcceptsTheLicenceSignsInThroughTheFormAndShowsTheFamilies)
{
    ASSERT_TRUE (launch());
    ASSERT_TRUE (acceptLicence()) << program.logText();
    screenshot ("01-sign-in-form");
    ASSERT_TRUE (signInThroughForm (demoUser, demoPassword)) << program.logText();
    ASSERT_TRUE (waitForCatalogue()) << program.logText();
    ASSERT_TRUE (waitForColour (Spot::family[0], juce::Colour (0xff252f3a))) << "the first family is selected";
    juce::Thread::sleep (1500); // icons and the avatar arrive on their own threads
    ASSERT_TRUE (screenshot ("01-first-start"));

    const auto image = capture();
    // The three families, in their order, and nothing below them.
    for (auto spot : Spot::family)
        EXPECT_GT (brightPixels (image, { 25, spot.y - 8, 110, 16 }), 20) << spot.y;
    EXPECT_EQ (brightPixels (image, { 25, 326 - 8, 110, 16 }), 0);
    // The selected family's grid: four cards with their tiles and names.
    for (auto card : Spot::card)
        EXPECT_GT (brightPixels (image, { card.x - 60, 608, 120, 30 }), 20) << card.x;
    // The account's picture from the service (a violet disc) in the avatar.
    const auto avatar = image.getPixelAt (Spot::avatar.x, Spot::avatar.y);
    EXPECT_GT (avatar.getSaturation(), 0.2f) << avatar.toDisplayString (false);
    EXPECT_TRUE (program.dataFolder().getChildFile ("avatar.png").existsAsFile());

    // The licence stays accepted and the session stored; the password is nowhere.
    const auto settingsText = program.dataFolder().getChildFile ("settings.json").loadFileAsString();
    EXPECT_TRUE (settingsText.contains ("eula_version")) << settingsText;
    EXPECT_TRUE (program.dataFolder().getChildFile ("cookies_dorvo.json").loadFileAsString().contains ("tazu_session"));
    EXPECT_TRUE (stop());
    for (const auto& f : program.home().findChildFiles (juce::File::findFiles, true))
    {
        if (f.getSize() < 4 * 1024 * 1024)
        {
            EXPECT_FALSE (f.loadFileAsString().contains (demoPassword)) << f.getFullPathName();
        }
    }
}

TEST_F (Journey, InstallsAnExpansionFromItsCardWithProgressAndAToast)
{
    NotificationService notifications (folder / "dbus");
    ASSERT_TRUE (notifications.ok()) << "the stand-in notification service did not start";

    // Slow enough to watch: the expansion's bodies trickle.
    TazuService::Fault slow;
    slow.path = "/files/" + std::to_string (farnholtFreeHats) + "/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 12000;
    const auto fault = service()->addFault (slow);

    ASSERT_TRUE (launchSignedIn ({ { "DBUS_SESSION_BUS_ADDRESS", notifications.address() } })) << program.logText();
    const auto card = Spot::card[1];
    const auto tileCorner = Point { card.x - 58, card.y - 60 };
    juce::Thread::sleep (1000);
    const auto before = capture();
    const auto idle = brightnessAt (before, tileCorner);
    EXPECT_LT (before.getPixelAt (card.x, card.y).getRed(), before.getPixelAt (card.x, card.y).getBlue()) << "a grey icon";

    click (card);
    ASSERT_TRUE (program.waitForLog ("Farnholt Free Hats: Download Attempt 1", 30000)) << program.logText();
    // The ring's dark cover over the tile while it downloads.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    float busy = idle;
    while (juce::Time::getMillisecondCounter() < end && busy >= idle - 0.02f)
        busy = brightnessAt (capture(), tileCorner);
    EXPECT_LT (busy, idle - 0.02f) << "no progress ring over the card";
    screenshot ("02-card-downloading");

    click (Spot::queue);
    juce::Thread::sleep (800);
    screenshot ("02-queue-downloading");
    click (Spot::family[0]);

    ASSERT_TRUE (program.waitForLog ("Farnholt Free Hats: Download completed successfully", 120000)) << program.logText();
    service()->removeFault (fault);

    const auto toast = notifications.nextLine (20000);
    EXPECT_TRUE (toast.contains ("|Download Complete|")) << toast;
    EXPECT_TRUE (toast.contains ("Farnholt Free Hats")) << toast;

    // The icon turns from grey to its colours once the files are there.
    juce::Thread::sleep (800);
    const auto icon = capture().getPixelAt (card.x, card.y);
    EXPECT_GT (icon.getRed(), icon.getBlue() + 40) << icon.toDisplayString (false);
    screenshot ("02-card-installed");
    EXPECT_EQ (wrongFiles (farnholtFreeHats), juce::StringArray()) << program.logText();
    ASSERT_TRUE (stop());
    EXPECT_EQ (storedStatus (farnholtFreeHats), 3);
}

} // namespace
