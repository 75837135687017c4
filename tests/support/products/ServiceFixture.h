/*
 * Runs the product manager against a real HTTP service inside the test process, from sign-in to
 * finished downloads. The service is a member, so it is up with its catalogue before set-up
 * begins; set-up then installs the toast recorder, points the manager at the service, signs in and
 * waits for the catalogue. Tests queue a product, wait for its job to end and compare the files on
 * disk with what the service lists. Tear-down stops running jobs before the base fixture removes
 * the manager and its folders.
 */
#pragma once

#include "ManagerFixture.h"

#include <Crc32c.h>
#include <FileTimes.h>
#include <ToastHandler.h>
#include <platform/DesktopNotifications.h>
#include <testing/TestService.h>

/** A notification service that keeps the toasts it was asked to show. */
struct RecordingToasts : Tazu::ToastBackend
{
    struct Shown
    {
        juce::String title, message;
    };
    // Shared, because the backend itself is given away to the toast layer and the fixture still
    // has to read the list.
    std::shared_ptr<std::vector<Shown>> shown = std::make_shared<std::vector<Shown>>();
    // Toast ids count up from 1, so no two toasts of one backend share an id.
    juce::int64 next = 1;

    bool isSupported() override { return true; }
    bool isInitialised() override { return true; }
    bool initialise (const juce::String&, const juce::String&) override { return true; }
    // The handler is dropped, so a test never sees a click or a dismissal come back from a toast.
    juce::int64 show (const juce::String& title, const juce::String& message, std::shared_ptr<Tazu::ToastHandler>) override
    {
        shown->push_back ({ title, message });
        return next++;
    }
    void hide (juce::int64) override {}
    void clear() override {}
};

/** Listens to the manager's action messages. */
struct ActionRecorder : juce::ActionListener
{
    juce::StringArray messages;
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
};

/** A product manager signed in at the local content service, with a catalogue made for
    the download tests: the family "Welko" with the products of makeCatalogue. */
class ServiceJobsTest : public ManagerTest
{
protected:
    static constexpr int padsId = 1101; // expansion, 13 files, one of 3 MiB
    static constexpr int bassId = 1102; // expansion requiring the plug-in
    static constexpr int leadsId = 1103; // expansion
    static constexpr int pluginId = 1001; // the plug-in ("main")
    static constexpr int devId = 1104; // expansion in development
    static constexpr int twinsId = 2001; // family "Twin": one file listed twice

    // Size and name are free, the time is the same for all entries made here.
    static TazuService::FileEntry entry (const std::string& name, uint64_t size)
    {
        TazuService::FileEntry e;
        e.name = name;
        e.size = size;
        e.mtime = "2024-03-01T10:20:30Z";
        return e;
    }

    // Family keys are upper case here, while the tests ask the manager for "welko" in lower case.
    static TazuService::Catalogue makeCatalogue()
    {
        using namespace TazuService;
        Catalogue c;
        Family welko;
        welko.key = "WELKO";
        welko.name = "Welko";
        welko.categories = { "main", "exp" };
        welko.products = { pluginId, padsId, bassId, leadsId, devId };
        c.families.push_back (welko);
        Family twin;
        twin.key = "TWIN";
        twin.name = "Twin";
        twin.categories = { "exp" };
        twin.products = { twinsId };
        c.families.push_back (twin);

        // Products start in the Welko family; the returned pointer lets the caller change the
        // stored product, and is used before the next add.
        auto add = [&c] (int id, const std::string& category, const std::string& name, std::vector<FileEntry> files)
        {
            Product p;
            p.id = id;
            p.familyKey = "WELKO";
            p.category = category;
            p.version = "1.0.0";
            p.displayName = name;
            p.files = std::move (files);
            c.products[id] = p;
            return &c.products[id];
        };

        // Built by hand rather than with entry(), as it is marked as an installer and sets no
        // size.
        TazuService::FileEntry setup;
        setup.name = "$tmp$/Welko Setup.exe";
        setup.installer = true;
        setup.mtime = "2024-03-01T10:20:30Z";
        auto* plugin = add (pluginId, "main", "Welko", { setup });
        plugin->installer = Json::object();
        plugin->record["PLUGIN_FILES"] = "Welko";
        plugin->record["HAS_VST2"] = true;
        plugin->record["HAS_VST3"] = true;
        std::vector<FileEntry> pads;
        // Sizes run from 1000 bytes for Pad 0 through 38000 for Pad 1 to 408000 for Pad 11, so no
        // two pads are equally long.
        for (int i = 0; i < 12; ++i)
            pads.push_back (entry ("$welko$/Pads/Pad " + std::to_string (i) + ".wks", 1000 + (uint64_t) i * 37000));
        // 3145733 bytes: five past a whole number of MiB, so splitting it into even blocks leaves
        // a short tail.
        pads.push_back (entry ("$welko$/Pads/Big.wav", 3 * 1024 * 1024 + 5));
        add (padsId, "exp", "Pads", pads);
        // Bass names two requirements, the plug-in 1001 and the expansion Leads 1103.
        add (bassId, "exp", "Bass", { entry ("$welko$/Bass/Bass.wks", 5000) })->record["DORVO_REQUIREMENTS"] = Json::array ({ pluginId, leadsId });
        add (leadsId, "exp", "Leads", { entry ("$welko$/Leads/Lead.wks", 7000) });
        // Both entries name one path: the list adds up to 600000 bytes, the disk ends up with one
        // file of 300000. The family is changed afterwards because add() puts products under
        // Welko.
        add (twinsId, "exp", "Twins", { entry ("$twin$/Twins/Twin.wks", 300000), entry ("$twin$/Twins/Twin.wks", 300000) })->familyKey = "TWIN";
        add (devId, "exp", "Dev", { entry ("$welko$/Dev/Dev.wks", 100) })->record["STATUS"] = "IN DEVELOPMENT";

        User u;
        u.username = "dana@example.com";
        u.password = "correct horse";
        u.firstname = "Dana";
        u.fullname = "Dana Example";
        c.users.push_back (u);
        // Comes last, once families, products and users are all in place.
        c.finish();
        return c;
    }

    // Static, because it supplies the service member's initialiser while the fixture is still
    // being built.
    static TazuService::TestService::Options serviceOptions()
    {
        TazuService::TestService::Options o;
        o.catalogue = makeCatalogue();
        return o;
    }

    void SetUp() override
    {
        ASSERT_TRUE (service.ok()) << service.error();
        auto backend = std::make_unique<RecordingToasts>();
        // Taken before the move, after which the backend is no longer reachable from here.
        toasts = backend->shown;
        Tazu::setToastBackend (std::move (backend));
        ManagerTest::SetUp();
        useService (service.baseUrl());
        // Has to follow useService, which makes a new manager. makeManager adds the recorder
        // alone, so a test that restarts the manager must add the action listener again.
        manager->addActionListener (&actions);
        ASSERT_TRUE (signIn (service.username(), service.password()));

        manager->refreshProducts();
        // The refresh is answered later through the message loop, so nothing about products can be
        // asked before this event.
        ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                          { return recorder.count ("products") >= 1; }));
        ASSERT_TRUE (manager->hasProduct (padsId));
        library = juce::File (manager->getFamilyFolder ("welko"));
        ASSERT_TRUE (library.isDirectory());
    }

    void TearDown() override
    {
        // Google Test calls TearDown even when SetUp failed, and a service that didn't start
        // leaves no manager.
        if (manager != nullptr)
        {
            manager->removeActionListener (&actions);
            manager->stopAll();
        }
        ManagerTest::TearDown();
        // A fresh backend lets go of this test's toast list and keeps later toasts off the
        // desktop.
        Tazu::setToastBackend (std::make_unique<RecordingToasts>());
    }

    /** Queues the product as a first download and waits until its job has ended. */
    bool downloadAndWait (int id, int timeoutMs = 60000)
    {
        auto& product = manager->getProduct (id);
        // Only an unknown status is changed; a product in another state is queued as it stands.
        if (product.status == product::Instance::unknown)
            product.status = product::Instance::download;
        manager->queueDownload (id, false);
        // No place in the queue means the manager refused the product, and waiting would prove
        // nothing.
        if (manager->getQueuePosition (id) < 0)
            return false;
        // True says that the job ended, not that it succeeded: a failed download also leaves an
        // empty queue and an idle product.
        return TazuTest::pumpUntil ([&]
                                    { return manager->getQueueSize() == 0 && product.isIdle(); },
                                    timeoutMs);
    }

    juce::File target (const std::string& name) const { return manager->resolveListedPath (juce::String (name)); }

    std::string body (int id, const std::string& name) { return service->fileBody (id, name); }

    // An unreadable or missing file gives an empty string, just as an empty file does.
    juce::String fileText (const juce::File& f) const
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block.toString();
    }

    // Checks size and checksum against the service's own list; a file that can't be read counts as
    // a mismatch.
    bool fileMatches (int id, const TazuService::ListedFile& listed)
    {
        juce::MemoryBlock block;
        const auto f = target (listed.name);
        return f.loadFileAsData (block) && block.getSize() == listed.size && crc32c (block) == listed.crc32c;
    }

    // Searches the library with all its subfolders; 0 means no partial download was left behind.
    int partFilesLeft() const
    {
        return library.findChildFiles (juce::File::findFiles, true, "*.tazu-part").size();
    }

    TazuService::TestService service { serviceOptions() };
    ActionRecorder actions;
    std::shared_ptr<std::vector<RecordingToasts::Shown>> toasts;
    juce::File library;
};
