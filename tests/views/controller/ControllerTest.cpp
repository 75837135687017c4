/*
 * Checks which question the controller asks before it acts on a product or a content folder, and
 * what it then does with the answer. A real product manager with a catalogue from the local
 * service sits behind it, while the behaviour records each dialog request so that the test can
 * answer it by button index. Effects are read from the manager's queue, from the log and from a
 * listener that remembers uninstalls and errors. The tests share a few products of one family and
 * put them into a known state with resetProducts before each case. Much of the work is posted, so
 * results are awaited by pumping the message loop.
 */
#include "ControllerFixture.h"

#include "controller/Controller.h"

#include <ElevatedFileOperations.h>
#include <Logging.h>

#include <set>

namespace
{
// The family's plug-in; the other ids are its expansions.
constexpr int welko = 110001;
constexpr int deepPads = 110101;
// The order matters: cases mark the first few of these as missing, and the file sizes are matched
// to them by index.
const int missingExpansions[] = { 110102, 110103, 110104 };

/** Remembers which products were seen uninstalling. */
struct UninstallWatch : ProductManager::Listener
{
    // Registers itself for its whole lifetime, so it has to be destroyed before the manager it
    // refers to.
    explicit UninstallWatch (ProductManager& m) : manager (m) { manager.addListener (this); }
    ~UninstallWatch() override { manager.removeListener (this); }

    // Uninstalling is a passing action that may be over before a test looks at the product.
    // Collecting the ids as the notices come in keeps it visible afterwards.
    void productStateChanged (int id) override
    {
        if (manager.getProduct (id).action.load() == product::Instance::uninstalling)
            uninstalling.insert (id);
    }
    void errorReported (const juce::String& message) override { errors.add (message); }

    ProductManager& manager;
    std::set<int> uninstalling;
    juce::StringArray errors;
};

class ControllerTest : public ServiceManagerFixture
{
protected:
    // Adds the controller to a manager that is signed in and has read its catalogue.
    void SetUp() override
    {
        ServiceManagerFixture::SetUp();
        // An ASSERT in the base SetUp only leaves that function. Without this check the code below
        // would go on with a manager that may not exist.
        if (HasFatalFailure())
            return;
        // Downloads that start never finish while a case runs; stopAll ends them.
        TazuService::Fault slowFiles;
        slowFiles.path = "/files/*";
        // Thirty seconds is far beyond the longest wait in these tests, 5 seconds, so a queued
        // download is still there when the checks look for it.
        slowFiles.delayMs = 30000;
        service->addFault (slowFiles);
        // File operations that need raised rights go to a function that does nothing.
        manager->setElevatedRunnerForTesting ([] (ElevatedFileOperations&) {});

        watch = std::make_unique<UninstallWatch> (*manager);
        controller = std::make_unique<Controller> (origin, *behaviour, *manager);
    }

    // The reverse of SetUp. The controller uses the manager, and the watch removes itself from it,
    // so both must go before the base class destroys it.
    void TearDown() override
    {
        controller.reset();
        watch.reset();
        ServiceManagerFixture::TearDown();
    }

    /** Every Welko product installed, idle and released; nothing queued. */
    void resetProducts()
    {
        manager->stopAll();
        pump (100); // the stopped jobs' last posts arrive before anything is queued again
        // Each case starts with a running queue, since the decision table checks that only a
        // cancel question pauses it.
        manager->resumeQueue();
        for (const int id : { welko, deepPads, 110102, 110103, 110104 })
        {
            auto& p = manager->getProduct (id);
            // The state is written straight into the table and no files are installed. Cases that
            // need another status set it after this.
            p.status = product::Instance::installed;
            p.action = product::Instance::none;
            p.info.inDevelopment = false;
        }
        // Cleared after the pump, so that late notices from the previous case are not counted for
        // the next. The recorded errors stay; a test that needs that list empty clears it itself.
        watch->uninstalling.clear();
        behaviour->dialogs.clear();
        behaviour->skipped = 0;
    }

    void setConfirmDestructive (bool on)
    {
        // Changes the settings object that the behaviour was built on, so it holds for the next
        // request without anything being saved or read again.
        Tazu::setValueAtPath (settings->data, "/confirmDestructive", on);
    }

    // A negative position means not in the queue. Verifications count as well as downloads.
    bool isQueued (int id) const { return manager->getQueuePosition (id) >= 0; }

    juce::Component origin;
    std::unique_ptr<UninstallWatch> watch;
    std::unique_ptr<Controller> controller;
};
} // namespace

//==============================================================================
TEST_F (ControllerTest, DecisionTable)
{
    // The missing expansions' file lists say how much they need: 2,450,000 bytes.
    const juce::int64 sizes[] = { 1'000'000, 1'200'000, 250'000 };
    // Done once before the loop, because resetProducts leaves the file lists alone and they hold
    // for every row.
    for (int i = 0; i < 3; ++i)
    {
        auto list = std::make_shared<product::FileList>();
        list->totalLength = sizes[i];
        product::setFileList (manager->getProduct (missingExpansions[i]), list);
    }

    // What the row asks the controller to do. The enum is scoped so that its download does not
    // clash with the status of that name below.
    enum class Op
    {
        download,
        uninstall,
        verify,
        cancel
    };
    // What the manager has been told to do with the product before the controller is called.
    enum class Before
    {
        idle,
        queuedDownload,
        queuedVerify
    };
    // Bits, so that a row can expect several effects at once: queuesIt | queuesExpansions is 1 | 2
    // = 3. For a product that was queued before, queuesIt means that it is still there.
    enum Effect
    {
        nothing = 0,
        queuesIt = 1,
        queuesExpansions = 2,
        uninstallsIt = 4,
        verifiesIt = 8,
        dequeuesIt = 16
    };
    // Short names that let each table row fit on one line and read like a sentence.
    constexpr int download = product::Instance::download, installed = product::Instance::installed, update = product::Instance::update;
    constexpr bool dev = true, notDev = false, confirm = true, noConfirm = false, destructive = true, plain = false;

    // One row is a situation, the question it should raise, the button pressed and the outcome. In
    // rows without a title, the buttons and the answer are not used.
    const struct
    {
        const char* what;
        Op op;
        int id, status;
        bool inDevelopment;
        Before before;
        bool confirmSetting;
        int missing; // of the family's other expansions, how many are to download
        const char* title; // empty: no dialog is shown
        // Whether the question hangs on the /confirmDestructive setting. With a title, the request
        // must carry that key; without one, the question must have been skipped and counted.
        bool throughConfirmDestructive;
        const char* buttons;
        // Index of the pressed button, from the left: in " Keep | Uninstall " 0 keeps and 1
        // uninstalls.
        int answer;
        int effects;
    } cases[] = {
        // download: a plug-in asks only to install all missing expansions
        { "plug-in, missing expansions, install all", Op::download, welko, download, notDev, Before::idle, confirm, 3, "Install All?", plain, "Install required|Install all", 1, queuesIt | queuesExpansions },
        { "plug-in, missing expansions, install required", Op::download, welko, download, notDev, Before::idle, confirm, 3, "Install All?", plain, "Install required|Install all", 0, queuesIt },
        { "plug-in, confirmations off still asks", Op::download, welko, download, notDev, Before::idle, noConfirm, 3, "Install All?", plain, "Install required|Install all", 1, queuesIt | queuesExpansions },
        { "plug-in in development is never asked about it", Op::download, welko, download, dev, Before::idle, confirm, 3, "Install All?", plain, "Install required|Install all", 0, queuesIt },
        { "plug-in, nothing missing", Op::download, welko, download, notDev, Before::idle, confirm, 0, "", plain, "", 0, queuesIt },
        { "outdated plug-in with missing expansions", Op::download, welko, update, notDev, Before::idle, confirm, 3, "", plain, "", 0, queuesIt },
        { "outdated plug-in in development", Op::download, welko, update, dev, Before::idle, confirm, 0, "", plain, "", 0, queuesIt },
        { "installed plug-in: the manager queues nothing", Op::download, welko, installed, notDev, Before::idle, confirm, 3, "", plain, "", 0, nothing },
        // download: an expansion asks only when it is in development and outdated
        { "expansion to download", Op::download, deepPads, download, notDev, Before::idle, confirm, 3, "", plain, "", 0, queuesIt },
        { "expansion in development to download", Op::download, deepPads, download, dev, Before::idle, confirm, 0, "", plain, "", 0, queuesIt },
        { "outdated expansion", Op::download, deepPads, update, notDev, Before::idle, confirm, 0, "", plain, "", 0, queuesIt },
        { "outdated expansion in development, understood", Op::download, deepPads, update, dev, Before::idle, confirm, 0, "Update", plain, " Stop | I understand ", 1, queuesIt },
        { "outdated expansion in development, stopped", Op::download, deepPads, update, dev, Before::idle, noConfirm, 0, "Update", plain, " Stop | I understand ", 0, nothing },
        // uninstall
        { "uninstall, confirmed", Op::uninstall, deepPads, installed, notDev, Before::idle, confirm, 0, "Uninstall", destructive, " Keep | Uninstall ", 1, uninstallsIt },
        { "uninstall, kept", Op::uninstall, deepPads, installed, notDev, Before::idle, confirm, 0, "Uninstall", destructive, " Keep | Uninstall ", 0, nothing },
        { "uninstall with confirmations off", Op::uninstall, deepPads, installed, notDev, Before::idle, noConfirm, 0, "", destructive, "", 0, uninstallsIt },
        { "uninstall a plug-in with confirmations off", Op::uninstall, welko, installed, notDev, Before::idle, noConfirm, 0, "", destructive, "", 0, uninstallsIt },
        { "uninstall in development still asks", Op::uninstall, deepPads, installed, dev, Before::idle, noConfirm, 0, "Uninstall", plain, " Stop | I understand ", 1, uninstallsIt },
        { "uninstall in development, stopped", Op::uninstall, deepPads, installed, dev, Before::idle, confirm, 0, "Uninstall", plain, " Stop | I understand ", 0, nothing },
        // deep verification
        { "verify a plug-in in development", Op::verify, welko, installed, dev, Before::idle, confirm, 0, "", plain, "", 0, verifiesIt },
        { "verify an expansion", Op::verify, deepPads, installed, notDev, Before::idle, confirm, 0, "", plain, "", 0, verifiesIt },
        { "verify an expansion in development, understood", Op::verify, deepPads, installed, dev, Before::idle, noConfirm, 0, "Verify", plain, " Stop | I understand ", 1, verifiesIt },
        { "verify an expansion in development, stopped", Op::verify, deepPads, installed, dev, Before::idle, confirm, 0, "Verify", plain, " Stop | I understand ", 0, nothing },
        // cancel
        { "stop a download", Op::cancel, deepPads, download, notDev, Before::queuedDownload, confirm, 0, "Cancel", destructive, " Continue | Stop ", 1, dequeuesIt },
        { "continue a download", Op::cancel, deepPads, download, notDev, Before::queuedDownload, confirm, 0, "Cancel", destructive, " Continue | Stop ", 0, queuesIt },
        { "stop a download with confirmations off", Op::cancel, deepPads, download, notDev, Before::queuedDownload, noConfirm, 0, "", destructive, "", 0, dequeuesIt },
        { "stop a queued verification never asks", Op::cancel, deepPads, installed, notDev, Before::queuedVerify, confirm, 0, "", plain, "", 0, dequeuesIt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        resetProducts();
        setConfirmDestructive (c.confirmSetting);
        auto& product = manager->getProduct (c.id);
        // These lines come after resetProducts, which has just set every product to installed and
        // not in development.
        product.status = c.status;
        product.info.inDevelopment = c.inDevelopment;
        for (int i = 0; i < c.missing; ++i)
            manager->getProduct (missingExpansions[i]).status = product::Instance::download;

        // Queued through the manager directly, so no question from the controller gets mixed in.
        // The status has to be set by now, as the manager queues no download for an installed
        // product.
        if (c.before == Before::queuedDownload)
            manager->queueDownload (c.id, false);
        else if (c.before == Before::queuedVerify)
            manager->verifyProduct (c.id, true, false);
        if (c.before != Before::idle)
        {
            // If the product were not queued here, a later check that it has left the queue would
            // prove nothing.
            ASSERT_TRUE (isQueued (c.id));
        }

        switch (c.op)
        {
            case Op::download:
                controller->download (c.id);
                break;
            case Op::uninstall:
                controller->deleteProduct (c.id);
                break;
            case Op::verify:
                controller->deepVerify (c.id);
                break;
            case Op::cancel:
                controller->cancelDownload (c.id);
                break;
        }

        if (juce::String (c.title).isEmpty())
        {
            // GoogleTest evaluates the streamed part only on failure, when the list has an entry;
            // front() on an empty list would be undefined.
            EXPECT_TRUE (behaviour->dialogs.empty()) << behaviour->dialogs.front().title;
            // With the setting off the behaviour counts the question and records no dialog.
            // "uninstall with confirmations off" therefore expects no dialog and one skip, while
            // "expansion to download" expects neither.
            EXPECT_EQ (behaviour->skipped, c.throughConfirmDestructive ? 1 : 0);
            if (c.throughConfirmDestructive)
            {
                // A skipped confirmation is answered by a message, as the helpers do: one
                // posted after it has run once the answer has.
                auto answered = std::make_shared<bool> (false);
                // The flag is shared with the callback, which may still run after the ASSERT below
                // has left the test.
                juce::MessageManager::callAsync ([answered]
                                                 { *answered = true; });
                ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                                  { return *answered; },
                                                  5000));
            }
        }
        else
        {
            // Has to be an ASSERT, since the next line takes a reference to the first entry.
            ASSERT_EQ (behaviour->dialogs.size(), 1u);
            const auto& request = behaviour->dialogs.front();
            EXPECT_EQ (request.title, juce::String (c.title));
            EXPECT_EQ (request.buttons, juce::String (c.buttons));
            EXPECT_EQ (request.settingKey.has_value(), c.throughConfirmDestructive);
            if (c.throughConfirmDestructive)
            {
                EXPECT_EQ (request.settingKey.value_or (""), "/confirmDestructive");
            }
            // Only the cancel question holds the queue while it is open, so that the download does
            // not move on before the user has decided.
            EXPECT_EQ (manager->isQueuePaused(), c.op == Op::cancel);
            // Rows that start idle must not have been queued yet. Rows that start queued are in
            // the queue already, so they are left out.
            EXPECT_FALSE (isQueued (c.id) && c.before == Before::idle); // nothing before the answer
            // Runs the request's callback with this button. It also takes the request off the
            // list, so the reference above must not be read any more.
            behaviour->answer (c.answer);
            // The queue runs again after either answer, whether the download is stopped or
            // continued.
            EXPECT_FALSE (manager->isQueuePaused());
        }

        if ((c.effects & queuesIt) != 0)
        {
            // Being in the queue is not enough: a verification sits there too, so that has to be
            // ruled out.
            EXPECT_TRUE (isQueued (c.id) && ! manager->isQueuedForVerify (c.id));
        }
        if ((c.effects & verifiesIt) != 0)
        {
            EXPECT_TRUE (manager->isQueuedForVerify (c.id));
        }
        // Covers rows that start idle and expect nothing in the queue. "uninstall, confirmed" has
        // effects 4, and 4 & (1 | 8 | 16) is 0, so it is checked here; the "continue a download"
        // row is not, because it was queued before.
        if ((c.effects & (queuesIt | verifiesIt | dequeuesIt)) == 0 && c.before == Before::idle)
        {
            EXPECT_FALSE (isQueued (c.id));
        }
        // Checked both ways for the plug-in. "Install all" has effects 3, and 3 & 2 is not 0, so
        // all three expansions must be queued; "Install required" has 1, and 1 & 2 is 0, so none
        // may be.
        for (const int id : missingExpansions)
            if (c.id == welko)
            {
                EXPECT_EQ (isQueued (id), (c.effects & queuesExpansions) != 0) << id;
            }

        if ((c.effects & dequeuesIt) != 0)
        {
            // A stopped job leaves the queue some time after the call, so this waits for it.
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return ! isQueued (c.id); },
                                              5000));
        }
        if ((c.effects & uninstallsIt) != 0)
        {
            // The uninstall starts through the message loop, so the watch hears of it later.
            EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                              { return watch->uninstalling.count (c.id) == 1; },
                                              5000));
        }
        else
        {
            // The set was emptied at the start of the row, so an entry here could only come from
            // this row.
            EXPECT_EQ (watch->uninstalling.count (c.id), 0u);
        }
    }
    // Stops what the last row left running before the fixture is taken down.
    resetProducts();
}

TEST_F (ControllerTest, QuestionsNameTheProduct)
{
    const juce::String name ("\"Welko Deep Pads\"");
    // Each action brings its own preparation, because resetProducts runs just before it and would
    // undo anything set up earlier.
    const struct
    {
        std::function<void()> action;
        juce::String message;
    } cases[] = {
        { [&]
          { controller->deleteProduct (deepPads); },
          "Are you sure you want to uninstall " + name + "?" },
        { [&]
          { manager->getProduct (deepPads).info.inDevelopment = true;
            controller->deleteProduct (deepPads); },
          "This product is under development. Are you sure you want to uninstall " + name + "? This will delete files you are working on." },
        { [&]
          { manager->getProduct (deepPads).info.inDevelopment = true;
            manager->getProduct (deepPads).status = product::Instance::update;
            controller->download (deepPads); },
          name + " is in development. Are you sure you want to update? This may overwrite files you are working on." },
        { [&]
          { manager->getProduct (deepPads).info.inDevelopment = true;
            controller->deepVerify (deepPads); },
          name + " is in development. Are you sure you want to verify? This may overwrite files you are working on." },
        { [&]
          { manager->getProduct (deepPads).status = product::Instance::download;
            manager->queueDownload (deepPads, false);
            controller->cancelDownload (deepPads); },
          "Stop downloading " + name + "?" },
    };
    // With the setting off, the uninstall and cancel questions would be skipped and leave no
    // dialog to read.
    setConfirmDestructive (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Also drops the previous case's question, which was never answered, so that exactly one
        // is on the list afterwards.
        resetProducts();
        c.action();
        ASSERT_EQ (behaviour->dialogs.size(), 1u);
        EXPECT_EQ (behaviour->dialogs.front().message, c.message);
        // The name is already part of these messages. The question about all expansions, tested
        // below, uses placeholders instead.
        EXPECT_TRUE (behaviour->dialogs.front().substitutions.empty());
    }
    resetProducts();
}

TEST_F (ControllerTest, InstallAllNamesTheSizeAndNumberOfTheMissingExpansions)
{
    resetProducts();
    manager->getProduct (welko).status = product::Instance::download;
    const juce::int64 sizes[] = { 1'000'000, 1'200'000, 250'000 };
    // Gives the three expansions a known size, 2,450,000 bytes together.
    for (int i = 0; i < 3; ++i)
    {
        manager->getProduct (missingExpansions[i]).status = product::Instance::download;
        auto list = std::make_shared<product::FileList>();
        list->totalLength = sizes[i];
        product::setFileList (manager->getProduct (missingExpansions[i]), list);
    }
    // An expansion in development is not offered.
    manager->getProduct (deepPads).status = product::Instance::download;
    // This makes four expansions to download, of which the question may count three.
    manager->getProduct (deepPads).info.inDevelopment = true;

    controller->download (welko);
    ASSERT_EQ (behaviour->dialogs.size(), 1u);
    const auto& request = behaviour->dialogs.front();
    // The message still has its placeholders; the values travel beside it in the substitutions.
    EXPECT_EQ (request.message, "Do you want to install all expansions for *{name}*?\n\nThis would require an additional *{size}* of space for *{num}* expansions.");
    EXPECT_EQ (request.substitutions.at ("name"), "Welko");
    // A megabyte is 1,000,000 bytes here and the second decimal is not rounded up: 2,450,000 bytes
    // are 2.45 MB and show as 2.4. Counted in units of 1,048,576 it would be 2.3.
    EXPECT_EQ (request.substitutions.at ("size"), "2.4 MB");
    EXPECT_EQ (request.substitutions.at ("num"), "3");
    behaviour->answer (1);
    // Choosing "Install all" must not bring in the expansion that was left out of the count.
    EXPECT_FALSE (isQueued (deepPads));
    for (const int id : missingExpansions)
        EXPECT_TRUE (isQueued (id)) << id;
    resetProducts();
}

TEST_F (ControllerTest, AnAnswerAfterTheControllerHasGoneDoesNothing)
{
    resetProducts();
    // Outdated and in development is the combination for which an expansion's download asks,
    // whatever the confirmation setting says.
    manager->getProduct (deepPads).status = product::Instance::update;
    manager->getProduct (deepPads).info.inDevelopment = true;
    controller->download (deepPads);
    ASSERT_EQ (behaviour->dialogs.size(), 1u);
    // The recorded request, and with it the callback, outlives the controller that made it.
    controller.reset();
    // The button that would have queued the update, so an empty queue shows that the callback
    // noticed the controller's end.
    behaviour->answer (1);
    EXPECT_FALSE (isQueued (deepPads));
}

//==============================================================================
TEST (ControllerFolders, NormalisesFamilyAndFolder)
{
    // The family ends at its first colon, so "Welko:a:b" gives "Welko" and ":odd" gives an empty
    // name. In the folder, backslashes become slashes and the end is brought to one slash:
    // D:\Content\Welko\\/ turns into D:/Content/Welko/// and then D:/Content/Welko/. The colon
    // after a drive letter stays, and "/" remains "/".
    const struct
    {
        const char* family;
        const char* folder;
        const char* expectedFamily;
        const char* expectedFolder;
    } cases[] = {
        { "Welko", "/data/Welko library", "Welko", "/data/Welko library/" },
        { "Welko", "/data/Welko library/", "Welko", "/data/Welko library/" },
        { "Welko", "/data/Welko library///", "Welko", "/data/Welko library/" },
        { "Welko", "D:\\Content\\Welko\\", "Welko", "D:/Content/Welko/" },
        { "Welko", "D:\\Content\\Welko\\\\/", "Welko", "D:/Content/Welko/" },
        { "Welko:content", "/x", "Welko", "/x/" },
        { "Welko:a:b", "/x", "Welko", "/x/" },
        { ":odd", "/x", "", "/x/" },
        { "Farnholt", "/", "Farnholt", "/" },
    };
    for (const auto& c : cases)
    {
        const auto result = Controller::normaliseFolderArguments (c.family, c.folder);
        EXPECT_EQ (result.family, juce::String (c.expectedFamily)) << c.family;
        EXPECT_EQ (result.folder, juce::String (c.expectedFolder)) << c.folder;
    }
}

TEST_F (ControllerTest, SetContentFolderStopsEverythingUsesTheFolderAndLogsItsAccess)
{
    resetProducts();
    manager->getProduct (deepPads).status = product::Instance::download;
    manager->queueDownload (deepPads, false);
    // The queue must hold something first, or finding it empty later would say nothing.
    ASSERT_TRUE (isQueued (deepPads));

    // Not created here, so the directory check below shows that setting the folder makes it.
    const auto library = drive.getChildFile ("Moved Welko");
    // The path as typed with backslashes and two more at the end: /a/Moved Welko becomes \a\Moved
    // Welko\\, which has to come back as /a/Moved Welko/.
    const auto typed = library.getFullPathName().replaceCharacter ('/', '\\') + "\\\\";
    controller->setContentFolder ("Welko:content", typed);

    // Checked without pumping: the queue must be empty by the time the call returns.
    EXPECT_FALSE (manager->hasQueuedDownloads());
    EXPECT_TRUE (library.isDirectory());
    // Compares only the beginning, as the manager's own form of the path may go on after it.
    EXPECT_TRUE (manager->getFamilyFolder ("Welko").startsWith (library.getFullPathName()));
    // The logged line shows the normalised arguments, with the suffix gone from the family and a
    // single slash at the end of the path.
    EXPECT_TRUE (Tazu::Logging::getInstance()->getLogText().contains ("Family: Welko @ " + library.getFullPathName() + "/ : RW"));
}

TEST_F (ControllerTest, MoveContentFolderHandsTheNormalisedFolderToTheManager)
{
    resetProducts();
    // The folder is never created, so the manager refuses the move, and its error message shows
    // which path it was given.
    const auto missing = drive.getChildFile ("nowhere");
    controller->moveContentFolder ("Welko:x", missing.getFullPathName() + "//");
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return ! watch->errors.isEmpty(); },
                                      3000));
    EXPECT_TRUE (watch->errors[0].contains (missing.getFullPathName())) << watch->errors[0];

    // Nothing typed is not taken for the root folder.
    watch->errors.clear();
    // Blanks and an empty text are both tried. Adding the closing slash to an empty path would
    // give "/", so these have to be caught before that.
    controller->moveContentFolder ("Welko", "  ");
    controller->setContentFolder ("Welko", "");
    // No event marks that nothing happened, so the loop simply gets some time in which an error
    // could arrive.
    pump (100);
    EXPECT_TRUE (watch->errors.isEmpty());
    EXPECT_FALSE (manager->getFamilyFolder ("Welko").isEmpty());
    EXPECT_NE (manager->getFamilyFolder ("Welko"), "/");
}

TEST_F (ControllerTest, ShowErrorUsesTheErrorDialog)
{
    // The text must arrive unchanged, with its line break and the blank before it.
    controller->showError ("Library folder not found: \n/x");
    ASSERT_EQ (behaviour->dialogs.size(), 1u);
    EXPECT_EQ (behaviour->dialogs.front().title, "Error");
    EXPECT_EQ (behaviour->dialogs.front().message, "Library folder not found: \n/x");
    EXPECT_EQ (behaviour->dialogs.front().buttons, "OK");
}

TEST_F (ControllerTest, QuestionsCarryWhatTheDialogShowsAndTheirSetting)
{
    // What the dialog will show: the placeholders filled, the labels split; the
    // confirmation setting is read where the request arrives.
    resetProducts();
    manager->getProduct (welko).status = product::Instance::download;
    for (const int id : missingExpansions)
        manager->getProduct (id).status = product::Instance::download;
    auto list = std::make_shared<product::FileList>();
    // 1,550,000 bytes are 1.55 MB and show as 1.5. Only this expansion is given a file list here,
    // yet the question still counts all three.
    list->totalLength = 1'550'000;
    product::setFileList (manager->getProduct (missingExpansions[0]), list);

    controller->download (welko);
    ASSERT_EQ (behaviour->dialogs.size(), 1u);
    // A copy and not a reference, because answering takes the request off the list; the check for
    // an empty list at the end relies on that.
    const auto delivered = behaviour->dialogs.front();
    EXPECT_EQ (delivered.title, "Install All?");
    EXPECT_EQ (delivered.text(), "Do you want to install all expansions for *Welko*?\n\nThis would require an additional *1.5 MB* of space for *3* expansions.");
    // labels() splits the button text at the bar, in the order in which the answers are numbered.
    EXPECT_EQ (delivered.labels(), juce::StringArray ("Install required", "Install all"));
    EXPECT_TRUE (behaviour->answer (1));
    for (const int id : missingExpansions)
        EXPECT_TRUE (isQueued (id)) << id;

    // "/confirmDestructive" off: the uninstall question is answered without reaching anyone.
    manager->stopAll();
    pump (100);
    // Only this product matters for the second half, so it is put back by hand once the stopped
    // jobs have had time to finish their posts.
    manager->getProduct (deepPads).status = product::Instance::installed;
    manager->getProduct (deepPads).action = product::Instance::none;
    setConfirmDestructive (false);
    // The skipped question counts as answered with its last button, which is "Uninstall", so the
    // work starts without a dialog.
    controller->deleteProduct (deepPads);
    EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                      { return watch->uninstalling.count (deepPads) == 1; },
                                      5000));
    EXPECT_TRUE (behaviour->dialogs.empty());
    // One skip: the earlier question about the expansions has no setting behind it and was not
    // counted.
    EXPECT_EQ (behaviour->skipped, 1);
}

TEST_F (ControllerTest, AProductNotInTheTableGetsNoQuestionAndNoAction)
{
    resetProducts();
    // Reading the catalogue in SetUp also made requests; they must not be mistaken for ones caused
    // below.
    service->clearRequests();
    // An id the catalogue does not contain, tried with each operation that takes a product.
    constexpr int unknown = 999999;
    controller->download (unknown);
    controller->deleteProduct (unknown);
    controller->deepVerify (unknown);
    controller->cancelDownload (unknown);
    controller->versionHistory (unknown);
    // Gives posted work time to show up, since the checks below expect nothing and have no event
    // to wait for.
    pump (200);
    EXPECT_TRUE (behaviour->dialogs.empty());
    EXPECT_EQ (behaviour->skipped, 0);
    EXPECT_EQ (manager->getQueueSize(), 0);
    // The version history must not even have started: no request under way here, and none recorded
    // at the service.
    EXPECT_FALSE (controller->getVersionHistory().isBusy());
    EXPECT_TRUE (service->requestsTo ("/version/").empty());
}
