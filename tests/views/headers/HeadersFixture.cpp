/*
 * Builds the surroundings of the header tests: a content service with a small catalogue of two
 * plug-ins and four expansions, a signed-in manager, and the formatter, metadata and controller on
 * top of it. SetUp waits until the background work started by the catalogue and the product
 * details has ended, because that work sets statuses itself and would overwrite those a test sets.
 * The helpers then force a status, slow a download down or paint a component into an image.
 * TearDown releases the objects in the opposite order, once the manager's jobs are stopped.
 */
#include "HeadersFixture.h"

#include <WindowTestSupport.h>

namespace
{
// The fixed time keeps the catalogue the same from run to run.
TazuService::FileEntry entry (const std::string& name, uint64_t size)
{
    TazuService::FileEntry e;
    e.name = name;
    e.size = size;
    e.mtime = "2024-03-01T10:20:30Z";
    return e;
}

// Created on the first call and kept until the program ends, so it outlives the components of the
// tests that use it.
GUI_LookAndFeel& applicationLookAndFeel()
{
    static GUI_LookAndFeel lookAndFeel;
    return lookAndFeel;
}
} // namespace

TazuService::Catalogue HeadersTest::makeCatalogue()
{
    using namespace TazuService;
    Catalogue c;
    Family welko;
    welko.key = "WELKO";
    welko.name = "Welko";
    welko.categories = { "main", "exp" };
    welko.products = { pluginId, litePluginId, padsId, bassId, leadsId, keysId };
    c.families.push_back (welko);

    // Stores an expansion-like product at version 1.0.0. The plug-ins adjust theirs through the
    // returned pointer, which is used up before the next call adds another product.
    const auto add = [&c] (int id, const std::string& category, const std::string& name, std::vector<FileEntry> files)
    {
        Product p;
        p.id = id;
        p.familyKey = "WELKO";
        p.category = category;
        p.version = "1.0.0";
        p.displayName = name;
        p.description = name + " description.";
        p.files = std::move (files);
        c.products[id] = p;
        return &c.products[id];
    };

    FileEntry setup;
    setup.name = "$tmp$/Welko Setup.exe";
    setup.installer = true;
    setup.mtime = "2024-03-01T10:20:30Z";
    // Only this product gets a previous version, which lets the header tests show an update from
    // 2.3.0 to 2.4.1. Both plug-ins share the one setup entry.
    auto* plugin = add (pluginId, "main", "Welko", { setup });
    plugin->version = "2.4.1";
    plugin->previousVersion = "2.3.0";
    plugin->description = "Wavetable synthesizer with four oscillators and a modulation matrix.";
    plugin->installer = Json::object();
    plugin->record["PLUGIN_FILES"] = "Welko";
    plugin->record["HAS_VST2"] = true;
    plugin->record["HAS_VST3"] = true;
    auto* lite = add (litePluginId, "main", "Welko Lite", { setup });
    lite->installer = Json::object();
    lite->record["PLUGIN_FILES"] = "Welko Lite";
    lite->record["HAS_VST3"] = true;

    std::vector<FileEntry> pads;
    // The sizes differ from file to file: 1000, 4000, 7000, 10000 and 13000 bytes.
    for (int i = 0; i < 5; ++i)
        pads.push_back (entry ("$welko$/Pads/Pad " + std::to_string (i) + ".wks", 1000 + (uint64_t) i * 3000));
    add (padsId, "exp", "Pads", pads);
    add (bassId, "exp", "Bass", { entry ("$welko$/Bass/Bass.wks", 5000) });
    add (leadsId, "exp", "Leads", { entry ("$welko$/Leads/Lead.wks", 7000), entry ("$welko$/Leads/Big.wav", 2'000'000) });
    add (keysId, "exp", "Keys", { entry ("$welko$/Keys/Keys.wks", 4000) });

    User u;
    u.username = "dana@example.com";
    u.password = "correct horse";
    u.firstname = "Dana";
    u.fullname = "Dana Example";
    c.users.push_back (u);
    c.finish();
    return c;
}

TazuService::TestService::Options HeadersTest::serviceOptions()
{
    TazuService::TestService::Options o;
    o.catalogue = makeCatalogue();
    return o;
}

void HeadersTest::SetUp()
{
    // A fatal failure in SetUp skips the test's body, but TearDown still runs. That is why
    // TearDown checks the manager for null.
    ASSERT_TRUE (service.ok()) << service.error();
    juce::LookAndFeel::setDefaultLookAndFeel (&applicationLookAndFeel());
    ManagerTest::SetUp();
    // The manager has to know the local address before it signs in there.
    useService (service.baseUrl());
    ASSERT_TRUE (signIn (service.username(), service.password()));

    manager->refreshProducts();
    // The refresh only starts the request; the table can be used once the recorder has seen the
    // products arrive.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return recorder.count ("products") >= 1; }));
    ASSERT_TRUE (manager->hasProduct (leadsId));
    // The start-up scans and status checks of the catalogue load end before a test looks at
    // the queue or sets a status of its own.
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getQueueSize() == 0 && ! manager->hasFirstRunJob ("Welko")
                                               && manager->getPendingTasks() == 0; }));

    formatter = std::make_unique<ProgressFormatter> (*manager, behaviour);
    metadata = std::make_unique<Metadata> (*manager, *login);
    controller = std::make_unique<Controller> (dialogOrigin, behaviour, *manager);

    // A plug-in header's first look asks for the product's details, whose arrival starts a
    // quick verification that sets the status. Have both done before a test sets one itself.
    for (auto id : { pluginId, litePluginId })
        metadata->requestProductJson (id);
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return manager->getPendingTasks() == 0 && manager->getProduct (pluginId).isIdle()
                                               && manager->getProduct (litePluginId).isIdle(); }));
    // Idle products are not quite enough: a status may still be waiting in a posted message, so
    // those are let through too.
    ASSERT_TRUE (TazuTest::pumpPastPosted()) << "the quick verifications' last posts did not arrive";
}

void HeadersTest::TearDown()
{
    dialogs.clear();
    // Jobs are stopped while the objects that may hear from them still exist.
    if (manager != nullptr)
        manager->stopAll();
    // These three hold references to the manager and so go before the base fixture's TearDown. The
    // formatter also refers to behaviour, which is declared after it and would otherwise be
    // destroyed first.
    controller.reset();
    metadata.reset();
    formatter.reset();
    ManagerTest::TearDown();
    // Null brings back JUCE's own default look for tests of other fixtures.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void HeadersTest::trickle (int productId)
{
    TazuService::Fault slow;
    slow.path = "/files/" + std::to_string (productId) + "/*";
    slow.body = TazuService::Fault::Body::trickle;
    slow.trickleBytesPerSecond = 4000;
    service->addFault (slow);
}

bool HeadersTest::startSlowDownload (int productId)
{
    // The fault comes first. Otherwise a small download could end before the wait below sees it in
    // the downloading state.
    trickle (productId);
    setStatus (productId, product::Instance::download);
    manager->queueDownload (productId, false);
    return TazuTest::pumpUntil ([&]
                                { return manager->getProduct (productId).action.load() == product::Instance::downloading; });
}

// Writes the field and tells nobody. A header shows the change only after its update or after a
// report such as sendStateUpdate.
void HeadersTest::setStatus (int productId, int status)
{
    manager->getProduct (productId).status = status;
}

// Needs no window. The image is exactly as large as the component, so pixel positions in the tests
// are the component's own coordinates.
juce::Image HeadersTest::render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // Painted first because headers may leave parts transparent, and colour checks need what would
    // lie behind them.
    g.fillAll (GuiPalette::contentBackground);
    component.paintEntireComponent (g, true);
    return image;
}

void HeadersTest::saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (TAZU_SCREENSHOT_FOLDER).getChildFile (name + ".png");
    // A failure here returns from this function only; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE (TazuTest::writePng (image, file)) << file.getFullPathName();
}
