// A tool, not a test: writes each header in its main states to build/screenshots/headers/
// for looking at (it checks nothing of what it draws).

#include "HeadersFixture.h"

#include "views/headers/GUI_ExpHeader.h"
#include "views/headers/GUI_PluginHeader.h"
#include "views/headers/GUI_QueueHeader.h"

#include <jobs/PluginLocations.h>

namespace
{
constexpr int width = 1000;

// Gives an empty File when the link has no place in the cache; existsAsFile is then false, so a
// wait for that file would run out.
juce::File cacheFileOf (const std::string& link)
{
    const auto cache = Metadata::getLogoCache (link);
    return cache.has_value() ? cache->file() : juce::File();
}
} // namespace

class HeadersGallery : public HeadersTest
{
protected:
    // Clears the plug-in folders first, because the candidate paths are worked out from the
    // manager's product record, which the base TearDown takes away.
    void TearDown() override
    {
        juce::StringArray paths;
        getPluginCandidatePaths (PluginInstallRecord (manager->getProduct (pluginId).info, vst2.getFullPathName()), paths);
        for (const auto& path : paths)
            juce::File (path).deleteRecursively();
        HeadersTest::TearDown();
    }

    // Initialised from the base fixture's temp, which exists by then. The folder itself is created
    // in the test.
    juce::File vst2 = temp / "VST2";
};

TEST_F (HeadersGallery, EveryHeaderInItsMainStates)
{
    vst2.createDirectory();
    manager->setVst2Folder (vst2.getFullPathName());

    // The plug-in header with the service's own artwork (an SVG word mark and a 2:1 screenshot).
    GUI_PluginHeader plugin (*controller, *manager, *metadata);
    plugin.setSize (width, plugin.getHeight());
    const auto& info = manager->getProduct (pluginId).info;
    // With the cached files gone, the wait below can only succeed through a new download, so the
    // picture shows the service's artwork and not a leftover of an earlier run.
    cacheFileOf (info.clientLogo).deleteFile();
    cacheFileOf (info.clientScreenshot).deleteFile();
    setStatus (pluginId, product::Instance::download);
    plugin.update ({ pluginId });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return cacheFileOf (info.clientLogo).existsAsFile() && cacheFileOf (info.clientScreenshot).existsAsFile(); }));
    // The files exist slightly before the header has loaded them. These 200 ms of running messages
    // let the completion reach it before the picture is taken.
    TazuTest::pumpUntil ([]
                         { return false; },
                         200);
    saveScreenshot (render (plugin), "gallery-plugin-install");

    // With files of the previous revision in the VST2 folder, the version line can name the
    // installed version beside the new one.
    ASSERT_TRUE (service->writeInstalledPlugins (pluginId, vst2.getFullPathName().toStdString(), TazuService::previousRevision));
    setStatus (pluginId, product::Instance::update);
    // The header listens to the manager, so this report refreshes it without another call of
    // update.
    manager->sendStateUpdate (pluginId);
    saveScreenshot (render (plugin), "gallery-plugin-update");

    // A verification reports the share of the outdated plug-in's files that are present.
    manager->getProduct (pluginId).progress.completion = 0.7;
    manager->sendProgressUpdate (pluginId);
    saveScreenshot (render (plugin), "gallery-plugin-update-after-a-verification");

    // The action and the completion are set by hand: the header fills its button only while the
    // product is downloading, and no real transfer is needed for the picture.
    manager->getProduct (pluginId).action = product::Instance::downloading;
    manager->getProduct (pluginId).progress.completion = 0.4;
    manager->sendProgressUpdate (pluginId);
    saveScreenshot (render (plugin), "gallery-plugin-update-downloading");

    // The action goes back to none before the installed state is drawn, or the button would still
    // count as downloading.
    manager->getProduct (pluginId).action = product::Instance::none;
    manager->getProduct (pluginId).progress.completion = 1.0;
    manager->sendProgressUpdate (pluginId);
    ASSERT_TRUE (service->writeInstalledPlugins (pluginId, vst2.getFullPathName().toStdString(), TazuService::currentRevision));
    setStatus (pluginId, product::Instance::installed);
    manager->sendStateUpdate (pluginId);
    saveScreenshot (render (plugin), "gallery-plugin-installed");

    // A 3:1 screenshot is filled and fades at its cut sides.
    {
        // 828 x 276 is three times as wide as high. The white bars repeat every 46 pixels, which
        // makes 18 of them and shows how much is cut at the sides.
        juce::Image wide (juce::Image::ARGB, 828, 276, true);
        juce::Graphics g (wide);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2e8bc0u), 0, 0, juce::Colour (0xff7a3fb0u), 828, 276, false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        for (int x = 0; x < 828; x += 46)
            g.fillRect (x, 200, 20, 76);
        const auto file = cacheFileOf (info.clientScreenshot);
        // JUCE's FileOutputStream appends to a file that exists, so the old picture has to go
        // first. The stream closes at the end of this block, before update reads the file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (wide, out);
    }
    // Another update for the same product reads the cached file again; a changed file alone would
    // not be noticed.
    plugin.update ({ pluginId });
    saveScreenshot (render (plugin), "gallery-plugin-wide-screenshot");

    setStatus (pluginId, product::Instance::notAvailable);
    plugin.update ({ pluginId });
    saveScreenshot (render (plugin), "gallery-plugin-not-available");

    // The queue and expansions headers, idle and over a running download.
    GUI_QueueHeader queue (behaviour, *manager, *formatter);
    queue.setSize (width, queue.getHeight());
    GUI_ExpHeader expansions (behaviour, *manager, *formatter);
    expansions.setSize (width, expansions.getHeight());
    // Both idle pictures have to be taken before the download below starts, since these headers
    // follow the formatter and the manager.
    saveScreenshot (render (queue), "gallery-queue-empty");
    saveScreenshot (render (expansions), "gallery-expansions-idle");

    ASSERT_TRUE (startSlowDownload (leadsId));
    // The product counts as downloading before the first bytes are measured. This waits until
    // there is a share and a remaining time to draw.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return formatter->progress > 0.0 && formatter->remainingText.isNotEmpty(); }));
    for (int i = 0; i < 8; ++i)
        formatter->tick(); // a speed sample for the status line
    formatter->update();
    saveScreenshot (render (queue), "gallery-queue-downloading");
    saveScreenshot (render (expansions), "gallery-expansions-downloading");
}
