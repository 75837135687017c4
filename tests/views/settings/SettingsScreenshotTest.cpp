// Renders the settings view for the demo account of the local content service, each page
// and a disk-space bar with segments, as PNGs under build/screenshots/settings/.

#include "SettingsFixture.h"

#include "views/settings/GUI_DiskSpace.h"
#include "views/settings/GUI_SettingsFamilies.h"
#include "views/settings/GUI_SettingsFrame.h"
#include "views/style/GUI_LookAndFeel.h"
#include "views/style/GuiPalette.h"

#include <WindowTestSupport.h>
#include <testing/TestService.h>

namespace
{
// The folder is made on demand, so a screenshot test can run first in a fresh build tree.
juce::File screenshotFolder()
{
    const juce::File folder (TAZU_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder;
}

// The assertion leaves this helper only: a picture that cannot be written fails the test, but the
// test goes on to its next picture.
void writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = screenshotFolder().getChildFile (name + ".png");
    ASSERT_TRUE (TazuTest::writePng (image, file)) << file.getFullPathName();
}

/** The view's background under a component, as the main window shows it. */
juce::Image onBackground (juce::Component& component)
{
    // The component is painted into an image and needs no window for it. The background is filled
    // first because the pages do not have to paint one themselves.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (GuiPalette::contentBackground);
    component.paintEntireComponent (g, false);
    return image;
}

// Replaces the fixture's manager and controller with ones whose login talks to the local content
// service, so the pages show the demo account's real catalogue.
class SettingsScreenshotTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        SettingsTest::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        // Taken down in the reverse order of use: the controller was built on the manager and the
        // manager on the login. Only then can the login be replaced and the other two be built
        // again on it.
        controller.reset();
        manager.reset();
        login = std::make_unique<Tazu::ServerLogin> (Tazu::KnownFolders::applicationDataFolder(), "dorvo", service.baseUrl());
        manager = std::make_unique<ProductManager> (*login, *settings, behaviour);
        // The runner for elevated file operations does nothing here, so the test never asks for
        // higher rights.
        manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations&) {});
        controller = std::make_unique<Controller> (origin, behaviour, *manager);
    }

    // The frame goes while the settings, controller and manager it was built on still exist. JUCE
    // keeps just a pointer to the default look and feel, so it is withdrawn before the member is
    // destroyed.
    void TearDown() override
    {
        frame.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        SettingsTest::TearDown();
    }

    // Success needs both a request that went through and a login without an error message. The
    // catalogue arrives later through the message loop, so the method then waits up to 20 seconds
    // for families and products. It returns false if either stage fails.
    bool signInAndLoad()
    {
        bool done = false, ok = false;
        login->loginWithCredentials (service.username(), service.password(), "os=win&os-version=10.0.19045&arch=x64", [&] (Tazu::DownloadManager::DownloadResult result)
                                     {
                                         ok = result.ok && login->errorMessage.empty();
                                         done = true; });
        if (! TazuTest::pumpUntil ([&]
                                   { return done; })
            || ! ok)
            return false;
        manager->refreshProducts();
        return TazuTest::pumpUntil ([&]
                                    { return ! manager->getFamilies().empty() && ! manager->getProductIds().empty(); },
                                    20000);
    }

    TazuService::TestService service;
    GUI_LookAndFeel lookAndFeel;
    std::unique_ptr<GUI_SettingsFrame> frame;
};

TEST_F (SettingsScreenshotTest, DemoAccountSettingsPages)
{
    // Built before the sign-in, as the main component does.
    frame = std::make_unique<GUI_SettingsFrame> (*settings, *controller, *manager);
    frame->setSize (900, 800);
    ASSERT_TRUE (signInAndLoad());
    pump (200);

    auto* families = dynamic_cast<GUI_SettingsFamilies*> (frame->getPage (2));
    ASSERT_NE (families, nullptr);
    // The page has a row just for families with a content folder, so these are counted instead of
    // taking the number of families.
    int withContent = 0;
    for (const auto& family : manager->getFamilies())
        withContent += manager->hasContentFolder (family) ? 1 : 0;
    ASSERT_GT (withContent, 0);
    EXPECT_EQ (families->getFamilyRows().size(), withContent);
    // With two such families and one drive this is 99 + 100 + 55 = 254. The component around the
    // page has to follow, or the column would cut the page off.
    EXPECT_EQ (families->getHeight(), 99 + 50 * withContent + 55 * families->getDriveRows().size());
    EXPECT_EQ (families->getParentComponent()->getHeight(), families->getHeight());

    // The whole column at its full height, then each page on its own.
    int bottom = 0;
    // Each page sits in a parent within the column, so the parent's bottom edge is the one that
    // counts. The largest of them plus 35 pixels gives a frame that shows every page in full.
    for (int i = 0; i < GUI_SettingsFrame::numPages; ++i)
        bottom = juce::jmax (bottom, frame->getPage (i)->getParentComponent()->getBottom());
    frame->setSize (900, bottom + 35);
    writePng (onBackground (*frame), "settings-frame");

    const char* names[] = { "page-0-header", "page-1-file-locations", "page-2-content-locations", "page-3-plugin-formats", "page-4-advanced" };
    for (int i = 0; i < GUI_SettingsFrame::numPages; ++i)
        writePng (onBackground (*frame->getPage (i)), names[i]);

    // Another family's row with a folder that is gone shows its warning.
    const auto first = families->getFamilyRows()[0]->family;
    // Nothing creates this folder. The row picks up the change through the message loop, hence the
    // pump before the picture.
    manager->setLibraryFolder (first, work.getChildFile ("gone/" + first + " library"), false);
    pump (30);
    writePng (onBackground (*families), "page-2-content-locations-missing-folder");
    EXPECT_TRUE (families->getFamilyRows()[0]->folderLabel.getText().startsWith ("Folder does not exist: "));
}

TEST_F (SettingsScreenshotTest, ChangingAContentFolderEmptiesTheDownloadQueueFirst)
{
    frame = std::make_unique<GUI_SettingsFrame> (*settings, *controller, *manager);
    frame->setSize (900, 800);
    ASSERT_TRUE (signInAndLoad());
    pump (200);

    // An expansion offered for download.
    int queued = -1;
    // The second condition keeps the first match, as the loop does not stop there.
    for (const auto id : manager->getProductIds())
        if (manager->getProduct (id).info.category == "exp" && queued < 0)
            queued = id;
    ASSERT_GE (queued, 0);
    manager->updateProduct (queued, [] (product::Instance& p)
                            { p.status = product::Instance::download; });
    pump (50);
    manager->queueDownload (queued, false);
    ASSERT_GT (manager->getQueueSize(), 0);

    auto* families = dynamic_cast<GUI_SettingsFamilies*> (frame->getPage (2));
    ASSERT_NE (families, nullptr);
    ASSERT_FALSE (families->getFamilyRows().isEmpty());
    families->getFamilyRows()[0]->changeFamilyPathLegacy (false, false);
    // Checked before waiting for the chooser: the queue has to be empty by the time the call
    // returns, whatever the user then answers.
    EXPECT_EQ (manager->getQueueSize(), 0);
    ASSERT_TRUE (waitForChooser());
    choosers[0].answer (juce::File()); // and then cancelled: nothing else changes
}

TEST_F (SettingsScreenshotTest, DriveDialog)
{
    addFamily ("KORA", driveC.getChildFile ("Tazu/KORA library"));
    GUI_SettingsFamilies page (*controller, *manager);
    // Only the width is given; the height depends on the rows that rebuild() makes.
    page.setSize (650, 0);
    page.rebuild();

    // The dialog over a window-sized backdrop, as the main component shows it.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (GuiPalette::contentBackground); }
    } backdrop;
    backdrop.setSize (1113, 800);
    backdrop.addAndMakeVisible (page);
    page.setTopLeftPosition (231, 60);

    // The fixture receives the dialog without showing it, so the test shows it over the backdrop
    // itself and hides it again before the backdrop is destroyed.
    page.getFamilyRows()[0]->changeFamilyPathSimple();
    ASSERT_EQ (ownedDialogs.size(), 1u);
    ownedDialogs[0].ownDialog->show (backdrop, [] (int) {});
    ASSERT_TRUE (TazuTest::pumpPastPosted()) << "what the dialog posted did not arrive";
    writePng (backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f), "drive-dialog");
    ownedDialogs[0].ownDialog->hide();
    EXPECT_TRUE (ownedDialogs[0].ownDialog->findComboBox ("drives")->getText().startsWith ("Disk C (" + driveC.getFullPathName() + ") - "));
}

TEST_F (SettingsScreenshotTest, DiskSpaceBarWithSegments)
{
    // A made-up volume of 1000 GB with 380 GB free, so the picture and the tooltip do not depend
    // on the machine's disk.
    behaviour.volumeSizes = [] (const juce::File&) -> GUI_DiskSpace::Volume
    { return { 1000LL * 1000 * 1000 * 1000, 380LL * 1000 * 1000 * 1000 }; };
    GUI_DiskSpace bar { behaviour };
    bar.setFolder (juce::File ("/volume"));
    bar.setSegment ("WELKO", 120LL * 1000 * 1000 * 1000);
    bar.setSegment ("FARNHOLT", 60LL * 1000 * 1000 * 1000);
    bar.setSegment ("ARDEN", 1000);
    bar.setSegment ("KORA", 0);
    bar.setSize (590, 40);
    writePng (onBackground (bar), "disk-space-segments");

    // Segments are listed by name, not in the order they were set. Used space is 1000 - 380 = 620
    // GB; less 120 and 60 for the two large families leaves 440 GB of other files, and ARDEN's 1
    // kB is lost in the rounding. A size of zero has no unit but keeps the space.
    EXPECT_EQ (bar.getTooltip(), "ARDEN: 1 kB\nFARNHOLT: 60 GB\nKORA: 0 \nWELKO: 120 GB\nOther Files: 440 GB\nFree Space: 380 GB");
}
} // namespace
