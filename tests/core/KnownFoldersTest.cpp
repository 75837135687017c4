/*
 * Runs the Linux platform layer against the real system: folder lookup, private files, locks,
 * signals and the recognition of the program's own files. The folder tests point environment
 * variables into a temporary folder and then call static lookups, which must follow the
 * environment as it stands at each call. The temporary folder is declared before the variables, so
 * they are restored before it is destroyed. The environment and the signal handlers belong to the
 * whole process, so these tests must not run side by side in threads of one process.
 */
#include <OwnFiles.h>
#include <TestEnvironment.h>
#include <platform/InstanceLock.h>
#include <platform/KnownFolders.h>
#include <platform/NamedMutex.h>
#include <platform/PrivateFiles.h>
#include <platform/QuitSignals.h>
#include <platform/WindowCorners.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using Tazu::KnownFolders;
using Tazu::PrivateFiles;

namespace
{
/** Sets (or, with nullptr, removes) an environment variable for the scope. */
struct ScopedEnv
{
    // Only the pointer to the name is kept, so the name must outlive the object; string literals
    // do. The value may be a temporary, because setenv copies it before the constructor returns.
    ScopedEnv (const char* n, const char* value) : name (n)
    {
        // The old value is copied at once, since the pointer from getenv may no longer be valid
        // after the environment changes. The flag tells a variable that was set but empty from one
        // that was not set.
        if (auto* old = std::getenv (n))
            previous = old, hadValue = true;
        if (value != nullptr)
            setenv (n, value, 1);
        else
            unsetenv (n);
    }
    // Objects for the same variable must end in reverse order of creation, as scopes do, or an
    // inner value would be restored last.
    ~ScopedEnv()
    {
        if (hadValue)
            setenv (name, previous.c_str(), 1);
        else
            unsetenv (name);
    }
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// lstat does not follow links, so a link reports its own mode and not its target's. The mask
// leaves the nine permission bits. If the call fails, the zeroed structure gives 0, which matches
// none of the modes the tests expect.
int modeOf (const juce::File& f)
{
    struct stat st
    {
    };
    ::lstat (f.getFullPathName().toRawUTF8(), &st);
    return (int) (st.st_mode & 0777);
}
} // namespace

TEST (KnownFolders, FollowXdgVariables)
{
    TazuTest::TempFolder temp;
    // Returns a string by value. The pointer taken from it with toRawUTF8 lives until the end of
    // the full declaration, which is long enough for ScopedEnv to hand it to setenv.
    const auto p = [&] (const char* sub)
    { return (temp / sub).getFullPathName(); };
    ScopedEnv home ("HOME", p ("home").toRawUTF8());
    ScopedEnv data ("XDG_DATA_HOME", p ("data").toRawUTF8());
    ScopedEnv docs ("XDG_DOCUMENTS_DIR", p ("docs").toRawUTF8());
    ScopedEnv desk ("XDG_DESKTOP_DIR", p ("desk").toRawUTF8());
    ScopedEnv config ("XDG_CONFIG_HOME", p ("config").toRawUTF8());
    // These three are removed so that the fallbacks inside the data folder are tested whatever the
    // machine running the tests has set.
    ScopedEnv programFiles ("ProgramFiles", nullptr);
    ScopedEnv commonFiles ("CommonProgramFiles", nullptr);
    ScopedEnv commonFilesX86 ("CommonProgramFiles(x86)", nullptr);

    // Each XDG variable has its own subfolder, so a lookup that reads the wrong variable gives a
    // visibly wrong path. The family name is lower-cased on the way: "Welko" ends in welko.
    const struct
    {
        juce::File actual;
        juce::String expected;
    } cases[] = {
        { KnownFolders::commonApplicationData(), p ("data") },
        { KnownFolders::userApplicationData(), p ("config") },
        { KnownFolders::applicationDataFolder(), p ("config/Tazu/dorvo") },
        { KnownFolders::makerAppDataFolder(), p ("data/Tazu") },
        { KnownFolders::commonDocuments(), p ("docs") },
        { KnownFolders::makerDocumentsFolder(), p ("docs/Tazu") },
        { KnownFolders::familyFolder ("Welko"), p ("docs/Tazu/welko") },
        { KnownFolders::programFiles(), p ("data/Program Files") },
        { KnownFolders::commonProgramFiles(), p ("data/Common Files") },
        { KnownFolders::commonProgramFilesX86(), p ("data/Common Files (x86)") },
        { KnownFolders::desktop(), p ("desk") },
        { KnownFolders::userConfigFolder(), p ("config/Tazu") },
    };
    for (auto& c : cases)
        EXPECT_EQ (c.actual.getFullPathName(), c.expected);

    EXPECT_FALSE ((temp / "data").exists()); // reading a folder creates nothing
}

// Unset, empty and relative values are treated alike: each leads to the default below HOME. A
// relative path would otherwise depend on the directory the program was started from.
TEST (KnownFolders, FallBackToHomeAndIgnoreRelativeValues)
{
    TazuTest::TempFolder temp;
    const auto homePath = (temp / "home").getFullPathName();
    ScopedEnv home ("HOME", homePath.toRawUTF8());
    ScopedEnv data ("XDG_DATA_HOME", nullptr);
    ScopedEnv docs ("XDG_DOCUMENTS_DIR", "relative/docs");
    ScopedEnv desk ("XDG_DESKTOP_DIR", "");
    ScopedEnv config ("XDG_CONFIG_HOME", nullptr);
    // When these variables are set, their folders are taken as they are, with nothing appended.
    ScopedEnv programFiles ("ProgramFiles", (temp / "pf").getFullPathName().toRawUTF8());
    ScopedEnv commonFiles ("CommonProgramFiles", (temp / "cf").getFullPathName().toRawUTF8());

    EXPECT_EQ (KnownFolders::applicationDataFolder().getFullPathName(), homePath + "/.config/Tazu/dorvo");
    EXPECT_EQ (KnownFolders::makerAppDataFolder().getFullPathName(), homePath + "/.local/share/Tazu");
    EXPECT_EQ (KnownFolders::makerDocumentsFolder().getFullPathName(), homePath + "/Documents/Tazu");
    EXPECT_EQ (KnownFolders::desktop().getFullPathName(), homePath + "/Desktop");
    EXPECT_EQ (KnownFolders::userConfigFolder().getFullPathName(), homePath + "/.config/Tazu");
    EXPECT_EQ (KnownFolders::programFiles(), temp / "pf");
    EXPECT_EQ (KnownFolders::commonProgramFiles(), temp / "cf");
}

// With the two variables removed, the lookup goes to user-dirs.dirs in the configuration folder.
// One entry starts with $HOME, which has to be replaced by the test's home; the other is absolute
// and is used unchanged.
TEST (KnownFolders, DocumentsAndDesktopFollowTheUsersFolderListWhenNotInTheEnvironment)
{
    TazuTest::TempFolder temp;
    const auto homePath = (temp / "home").getFullPathName();
    ScopedEnv home ("HOME", homePath.toRawUTF8());
    ScopedEnv config ("XDG_CONFIG_HOME", (temp / "config").getFullPathName().toRawUTF8());
    ScopedEnv docs ("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv desk ("XDG_DESKTOP_DIR", nullptr);

    ASSERT_TRUE ((temp / "config").createDirectory());
    ASSERT_TRUE ((temp / "config/user-dirs.dirs")
                     .replaceWithText ("# written by xdg-user-dirs-update\n"
                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                       "XDG_DESKTOP_DIR=\""
                                       + (temp / "Schreibtisch").getFullPathName() + "\"\n"));
    EXPECT_EQ (KnownFolders::commonDocuments().getFullPathName(), homePath + "/Dokumente");
    EXPECT_EQ (KnownFolders::makerDocumentsFolder().getFullPathName(), homePath + "/Dokumente/Tazu");
    EXPECT_EQ (KnownFolders::desktop(), temp / "Schreibtisch");

    // The new list has no documents entry and a relative desktop entry, and both fall back to the
    // defaults below HOME. The answers must follow the rewritten file within the same process.
    ASSERT_TRUE ((temp / "config/user-dirs.dirs").replaceWithText ("XDG_DESKTOP_DIR=\"relative\"\n"));
    EXPECT_EQ (KnownFolders::commonDocuments().getFullPathName(), homePath + "/Documents");
    EXPECT_EQ (KnownFolders::desktop().getFullPathName(), homePath + "/Desktop");
}

// The blocks give TMPDIR a different folder each, so that each starts without the leftovers of the
// one before, and the lookup has to notice the change.
TEST (KnownFolders, TemporaryFolderIsPrivateAndNeverSomeoneElses)
{
    TazuTest::TempFolder temp;
    // The effective user id is part of the name, so users who share one temporary folder do not
    // collide.
    const auto expectedName = "tazu-dorvo-" + juce::String ((int) ::geteuid());

    {
        ScopedEnv tmp ("TMPDIR", (temp / "a").getFullPathName().toRawUTF8());
        ASSERT_TRUE ((temp / "a").createDirectory());
        const auto folder = KnownFolders::temporaryFolder();
        EXPECT_EQ (folder, temp / ("a/" + expectedName));
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (modeOf (folder), 0700);
        // The second call finds the folder that the first one made and must accept it instead of
        // moving to another.
        EXPECT_EQ (KnownFolders::temporaryFolder(), folder);
    }
    {
        // A file, a link and a folder of another user in its place are all refused.
        ScopedEnv tmp ("TMPDIR", (temp / "b").getFullPathName().toRawUTF8());
        ASSERT_TRUE ((temp / "b").createDirectory());
        ASSERT_TRUE ((temp / ("b/" + expectedName)).replaceWithText ("squatter"));
        const auto folder = KnownFolders::temporaryFolder();
        // The file is not removed to make room. The caller gets a different folder, which still
        // has to be private.
        EXPECT_NE (folder, temp / ("b/" + expectedName));
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (modeOf (folder), 0700);
        EXPECT_EQ (KnownFolders::temporaryFolder(), folder); // stable for the run
    }
    {
        ScopedEnv tmp ("TMPDIR", (temp / "c").getFullPathName().toRawUTF8());
        ASSERT_TRUE ((temp / "c/elsewhere").createDirectory());
        // The link leads to a real directory of the same user, so a check that followed links
        // would accept it. The link itself has to be what is examined.
        ASSERT_TRUE ((temp / "c/elsewhere").createSymbolicLink (temp / ("c/" + expectedName), true));
        EXPECT_NE (KnownFolders::temporaryFolder(), temp / ("c/" + expectedName));
    }
    // Giving a folder to another user takes root rights, so for ordinary users this case does not
    // run.
    if (::geteuid() == 0)
    {
        ScopedEnv tmp ("TMPDIR", (temp / "d").getFullPathName().toRawUTF8());
        const auto foreign = temp / ("d/" + expectedName);
        ASSERT_TRUE (foreign.createDirectory());
        ASSERT_EQ (::chown (foreign.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        EXPECT_NE (KnownFolders::temporaryFolder(), foreign);
    }
    {
        // Our own folder with loose permissions is tightened.
        ScopedEnv tmp ("TMPDIR", (temp / "e").getFullPathName().toRawUTF8());
        // The mode is set with chmod after creation because the process's umask may trim what
        // createDirectory asks for. The folder belongs to the right user, so it is kept and its
        // mode goes from 0777 to 0700.
        const auto own = temp / ("e/" + expectedName);
        ASSERT_TRUE (own.createDirectory());
        ::chmod (own.getFullPathName().toRawUTF8(), 0777);
        EXPECT_EQ (KnownFolders::temporaryFolder(), own);
        EXPECT_EQ (modeOf (own), 0700);
    }
}

TEST (KnownFolders, RuntimeFolderNeedsAWritableXdgRuntimeDir)
{
    TazuTest::TempFolder temp;
    // The fallback is the temporary folder, so TMPDIR points into the test's own folder to keep
    // the real one out of it.
    ScopedEnv tmp ("TMPDIR", temp.get().getFullPathName().toRawUTF8());
    {
        ScopedEnv runtime ("XDG_RUNTIME_DIR", (temp / "run").getFullPathName().toRawUTF8());
        ASSERT_TRUE ((temp / "run").createDirectory());
        EXPECT_EQ (KnownFolders::runtimeFolder(), temp / "run");
    }
    {
        // A variable that names a folder which does not exist counts as unset; the folder is not
        // created.
        ScopedEnv runtime ("XDG_RUNTIME_DIR", (temp / "missing").getFullPathName().toRawUTF8());
        EXPECT_EQ (KnownFolders::runtimeFolder(), KnownFolders::temporaryFolder());
    }
    {
        ScopedEnv runtime ("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ (KnownFolders::runtimeFolder(), KnownFolders::temporaryFolder());
    }
}

// Both objects live in one process and still exclude each other, so the lock belongs to the object
// and not to the process. Record locks taken with fcntl belong to the process and would let the
// second one in.
TEST (InstanceLock, OnlyOneHolderUntilItExits)
{
    Tazu::InstanceLock first ("Tazu_Dorvo");
    Tazu::InstanceLock second ("Tazu_Dorvo");
    EXPECT_EQ (first.getLockFile(), KnownFolders::runtimeFolder().getChildFile ("Tazu_Dorvo.lock"));

    ASSERT_TRUE (first.enter (0));
    EXPECT_TRUE (first.enter (0)); // nests
    EXPECT_FALSE (second.enter (0));

    // The 90 leaves 10 ms for the coarseness of the clock. Only a lower bound is checked, so a
    // slow machine cannot fail it, and the unsigned subtraction stays right when the millisecond
    // counter wraps round.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (second.enter (100));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 90u);

    // Two successful calls to enter need two calls to exit: the count goes from 2 to 1, still
    // locked, and then to 0, when the other object gets in.
    first.exit();
    EXPECT_FALSE (second.enter (0)); // still held once
    first.exit();
    EXPECT_TRUE (second.enter (0));
    EXPECT_FALSE (first.enter (0));
}

// Slashes and spaces turn into underscores while dots stay. Without a slash the leading ".." is
// just part of a file name, so the lock file cannot end up outside the runtime folder.
TEST (InstanceLock, NamesBecomeSafeFileNames)
{
    Tazu::InstanceLock lock ("../a b/c");
    EXPECT_EQ (lock.getLockFile().getFileName(), ".._a_b_c.lock");
    EXPECT_EQ (lock.getLockFile().getParentDirectory(), KnownFolders::runtimeFolder());
}

TEST (NamedMutex, ExistsWhileHeld)
{
    EXPECT_FALSE (Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"));
    {
        Tazu::NamedMutex mutex ("Tazu_Dorvo_Mutex");
        ASSERT_TRUE (mutex.isValid());
        EXPECT_TRUE (Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"));
        // Both holders end with the block, and the name has to vanish with them. Asking whether it
        // exists must not create it either, or the first check would spoil the later ones.
        Tazu::NamedMutex again ("Tazu_Dorvo_Mutex"); // never exclusive
        EXPECT_TRUE (again.isValid());
    }
    EXPECT_FALSE (Tazu::NamedMutex::exists ("Tazu_Dorvo_Mutex"));
}

TEST (WindowCorners, SayNotAvailable)
{
    EXPECT_FALSE (Tazu::WindowCorners::isAvailable());
    // The address of an int is no window, so apply has to return false without using it as one.
    int handle = 0;
    EXPECT_FALSE (Tazu::WindowCorners::apply (&handle, Tazu::WindowCorners::Preference::round));
}

TEST (QuitSignals, TerminationBecomesAQuitRequestOnTheMessageThread)
{
    struct sigaction ignoring
    {
    };
    // Ignoring SIGTERM first serves two ends: the process survives if the signal is not caught,
    // and SIG_IGN is a recognisable earlier handler to look for once the object is gone.
    ignoring.sa_handler = SIG_IGN;
    struct sigaction before
    {
    };
    sigaction (SIGTERM, &ignoring, &before);

    int requests = 0;
    bool onMessageThread = false;
    {
        // The callback changes plain variables without a lock. That works because it runs on the
        // message thread, which pumps messages in this test, and the flag checks exactly this.
        Tazu::QuitSignals signals ([&]
                                   {
            ++requests;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread(); });
        ASSERT_TRUE (signals.isActive());
        // A signal handler is one per process, so a second object stays inactive while the first
        // one lives, instead of replacing it.
        Tazu::QuitSignals second ([] {});
        EXPECT_FALSE (second.isActive()); // one at a time

        // While no signal arrives its thread sleeps: it wakes an idle program never. The
        // kernel shows the thread's system call: a poll without a time-out.
        const auto waitsWithoutTimeOut = []
        {
            // Finds the thread by its name. Linux keeps 15 characters of a thread name, so the 12
            // of "quit signals" fit whole; a longer name would not match here.
            for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
                if (task.getChildFile ("comm").loadFileAsString().trim() == "quit signals")
                {
                    // For a blocked thread the kernel lists the call's number and then its
                    // arguments in hex. Entry 0 is therefore the number and entry 3 the third
                    // argument, which is the time-out for both poll and ppoll.
                    const auto call = juce::StringArray::fromTokens (task.getChildFile ("syscall").loadFileAsString().trim(), false);
                    // A running thread gives the single word "running". Returning false just makes
                    // pumpUntil look again.
                    if (call.size() < 4)
                        return false; // running, not in a system call
                    const auto timeout = (juce::uint64) call[3].getHexValue64();
                    const auto number = call[0].getIntValue();
                    // poll takes an int, where -1 means no limit; only the low 32 bits are
                    // compared because the upper half of the register need not be sign-extended.
                    // ppoll takes a pointer instead, and null means no limit.
                    return (number == SYS_poll && (timeout & 0xffffffffu) == 0xffffffffu) || (number == SYS_ppoll && timeout == 0);
                }
            return false;
        };
        EXPECT_TRUE (TazuTest::pumpUntil (waitsWithoutTimeOut, 5000))
            << "the thread \"quit signals\" does not sleep in a wait without time-out";

        ::raise (SIGTERM);
        // The request arrives later through the message queue, so the test has to pump messages
        // until it does.
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return requests == 1; },
                                          5000));
        EXPECT_TRUE (onMessageThread);
        ::raise (SIGHUP);
        // A second signal of another kind must raise the count to 2, which shows that catching one
        // signal does not end the watch.
        EXPECT_TRUE (TazuTest::pumpUntil ([&]
                                          { return requests == 2; },
                                          5000));
    }

    struct sigaction after
    {
    };
    // A null new action only asks for the current one. This must come after the block, since the
    // destructor is what puts the old handler back.
    sigaction (SIGTERM, nullptr, &after);
    EXPECT_EQ (after.sa_handler, SIG_IGN); // the previous handler is back
    // Undoes the test's own SIG_IGN, so that later tests find SIGTERM as it was.
    sigaction (SIGTERM, &before, nullptr);
}

// If either folder held the other, moving or deleting the outer one would take the inner one
// along. The rows set both variables, one or none; with none, the folders are .config/Tazu/dorvo
// and .local/share/Tazu below HOME.
TEST (KnownFolders, TheApplicationDataFolderIsNeitherInsideTheMakersFolderNorHoldsIt)
{
    TazuTest::TempFolder temp;
    ScopedEnv home ("HOME", (temp / "home").getFullPathName().toRawUTF8());
    const struct
    {
        const char *data, *config;
    } cases[] = { { nullptr, nullptr }, { "data", "config" }, { "shared", nullptr }, { nullptr, "cfg" } };
    for (const auto& c : cases)
    {
        // A null name removes the variable, so that the default below HOME is tested.
        ScopedEnv data ("XDG_DATA_HOME", c.data != nullptr ? (temp / c.data).getFullPathName().toRawUTF8() : nullptr);
        ScopedEnv config ("XDG_CONFIG_HOME", c.config != nullptr ? (temp / c.config).getFullPathName().toRawUTF8() : nullptr);
        const auto own = KnownFolders::applicationDataFolder(), shared = KnownFolders::makerAppDataFolder();
        SCOPED_TRACE (own.getFullPathName() + " / " + shared.getFullPathName());
        EXPECT_NE (own, shared);
        EXPECT_FALSE (own.isAChildOf (shared));
        EXPECT_FALSE (shared.isAChildOf (own));
    }
}

TEST (PrivateFiles, TheDataFolderMovesOutOfTheSharedFolderOnceAndBecomesPrivate)
{
    TazuTest::TempFolder temp;
    ScopedEnv home ("HOME", (temp / "home").getFullPathName().toRawUTF8());
    ScopedEnv data ("XDG_DATA_HOME", (temp / "data").getFullPathName().toRawUTF8());
    ScopedEnv config ("XDG_CONFIG_HOME", (temp / "config").getFullPathName().toRawUTF8());

    // An older build's folder inside the shared one, open to everyone.
    const auto legacy = temp / "data/Tazu/dorvo";
    ASSERT_TRUE (legacy.getChildFile ("log").createDirectory());
    ASSERT_TRUE (legacy.getChildFile ("settings.json").replaceWithText ("{\"autoupdate\": false}"));
    ASSERT_TRUE (legacy.getChildFile ("log/20260101T000000.000.txt").replaceWithText ("dana@example.com"));
    ::chmod (legacy.getFullPathName().toRawUTF8(), 0755);
    ::chmod (legacy.getChildFile ("log/20260101T000000.000.txt").getFullPathName().toRawUTF8(), 0644);

    // The call both moves the folder and returns its new place. The modes are checked one level
    // down as well, because tightening only the top folder would leave the log file at 0644.
    const auto folder = PrivateFiles::prepareApplicationDataFolder();
    EXPECT_EQ (folder, temp / "config/Tazu/dorvo");
    EXPECT_FALSE (legacy.exists());
    EXPECT_EQ (folder.getChildFile ("settings.json").loadFileAsString(), "{\"autoupdate\": false}");
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (folder.getChildFile ("log")), 0700);
    EXPECT_EQ (modeOf (folder.getChildFile ("log/20260101T000000.000.txt")), 0600);

    // Once moved, a folder that reappears in the old place is left alone.
    ASSERT_TRUE (legacy.createDirectory());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0750);
    // The second call must neither merge the reappeared folder nor let it replace the settings
    // already moved. It still repairs the mode, here from 0750 to 0700.
    PrivateFiles::prepareApplicationDataFolder();
    EXPECT_TRUE (legacy.isDirectory());
    EXPECT_EQ (folder.getChildFile ("settings.json").loadFileAsString(), "{\"autoupdate\": false}");
    EXPECT_EQ (modeOf (folder), 0700); // tightened at every start
}

// With no folder given, touches works out the program's folders from the environment. None of
// these paths exist on disk, so the answer has to come from the path alone. Names are compared
// whole: dorvo-2 starts like dorvo but is a different folder.
TEST (OwnFiles, TheOlderDataFolderAndTheRecordOfItsAdoptionAreOwnFiles)
{
    TazuTest::TempFolder temp;
    ScopedEnv home ("HOME", (temp / "home").getFullPathName().toRawUTF8());
    ScopedEnv data ("XDG_DATA_HOME", (temp / "data").getFullPathName().toRawUTF8());
    ScopedEnv config ("XDG_CONFIG_HOME", (temp / "config").getFullPathName().toRawUTF8());
    const struct
    {
        const char* path;
        bool own;
    } cases[] = {
        { "data/Tazu/dorvo", true },
        { "data/Tazu/dorvo/cookies_dorvo.json", true },
        { "data/Tazu/dorvo/log/1.txt", true },
        { "data/Tazu/dorvo-2/x", false },
        { "data/Tazu/Other/x", false },
        { "config/Tazu/.dorvo-older-folder-adopted", true },
    };
    for (const bool batched : { false, true })
    {
        // A batch works by being alive, without being passed to touches. The optional leaves it
        // out in the first pass and ends it with the second, and the answers must be the same both
        // ways.
        std::optional<Tazu::OwnFiles::Batch> batch;
        if (batched)
            batch.emplace();
        for (const auto& c : cases)
            EXPECT_EQ (Tazu::OwnFiles::touches (temp / c.path), c.own) << c.path << (batched ? " (batch)" : "");
    }
}

TEST (OwnFiles, TheDataFolderItsContentAndItsParentsAreOwnFilesAlsoThroughLinks)
{
    TazuTest::TempFolder temp;
    const auto own = temp / "config/Tazu/dorvo";
    // Creates the data folder too, as its parent. The folders must exist before the links are
    // made, so that resolving the links leads somewhere real.
    ASSERT_TRUE (own.getChildFile ("cache").createDirectory());
    ASSERT_TRUE ((temp / "shared").createDirectory());
    ASSERT_EQ (::symlink (own.getFullPathName().toRawUTF8(), (temp / "shared/link").getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (own.getChildFile ("settings.json").replaceWithText ("{}"));
    ASSERT_EQ (::symlink (own.getChildFile ("settings.json").getFullPathName().toRawUTF8(), (temp / "shared/file-link").getFullPathName().toRawUTF8()), 0);

    // A path counts when it is the data folder, lies in it or holds it, after links are resolved.
    // Paths need not exist: cache/products/1.json is judged by its existing parent, and a
    // settings.json elsewhere does not count because of its name.
    const struct
    {
        const char* path;
        bool own;
    } cases[] = {
        { "config/Tazu/dorvo", true },
        { "config/Tazu/dorvo/settings.json", true },
        { "config/Tazu/dorvo/cache/products/1.json", true },
        { "config/Tazu", true }, // deleting or moving it takes the data folder along
        { "config/Tazu/dorvo2/x", false },
        { "config/Tazu/other.json", false },
        { "shared/link/settings.json", true }, // a link into the data folder
        { "shared/link", true },
        { "shared/new/settings.json", false },
        { "shared/file-link", true }, // a file that is itself a link into the data folder
    };
    for (const bool batched : { false, true })
    {
        // A batch resolves each folder once: twice round, so that the second look at a
        // folder comes from what the batch remembered.
        std::optional<Tazu::OwnFiles::Batch> batch;
        if (batched)
            batch.emplace();
        for (int round = 0; round < (batched ? 2 : 1); ++round)
            for (const auto& c : cases)
                EXPECT_EQ (Tazu::OwnFiles::touches (temp / c.path, own), c.own) << c.path << (batched ? " (batched)" : "");
    }
    // An empty juce::File names no path, so it touches nothing.
    EXPECT_FALSE (Tazu::OwnFiles::touches (juce::File(), own));
}

// JUCE's own answer is the reference for all 100 pairs of the ten paths. They cover the root, a
// folder compared with itself, names that begin alike such as /a and /ab, and a difference in case
// only.
TEST (OwnFiles, InsideAnswersAsJuceDoesByWalkingUpTheParents)
{
    const char* const paths[] = { "/", "/a", "/ab", "/a/b", "/a/b/c", "/a/bc", "/ab/c", "/A/b", "/a/b/c/d.wks", "/x/a/b" };
    for (const auto* file : paths)
        for (const auto* folder : paths)
        {
            const juce::File f (file), d (folder);
            EXPECT_EQ (Tazu::OwnFiles::isInside (f, d), f.isAChildOf (d)) << file << " in " << folder;
        }
    // Fixed answers back up the comparison with JUCE: /ab is not inside /a although the text
    // begins the same. An empty file on either side gives false.
    EXPECT_TRUE (Tazu::OwnFiles::isInside (juce::File ("/a/b"), juce::File ("/a")));
    EXPECT_FALSE (Tazu::OwnFiles::isInside (juce::File ("/ab"), juce::File ("/a")));
    EXPECT_FALSE (Tazu::OwnFiles::isInside (juce::File ("/a"), juce::File()));
    EXPECT_FALSE (Tazu::OwnFiles::isInside (juce::File(), juce::File ("/a")));
}
