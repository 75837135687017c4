#include "ElevatedTestSupport.h"
#include "TestEnvironment.h"
#include "platform/SessionPipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
using CoreTest::HelperLauncher;

// Milliseconds from a counter that clock changes do not affect, for measuring spans and not for
// telling the time.
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// A launcher whose "elevation prompt" is always declined.
struct DecliningLauncher : Tazu::ElevationLauncher
{
    // Counted to show that a refusal is not remembered: the next run asks again.
    int launches = 0;
    Launch launch (const juce::File&, const juce::StringArray&) override
    {
        ++launches;
        return { Outcome::declined, nullptr };
    }
};

// Here the launch itself does not work, which the session reports as 3 and not as the 2 of a user
// who said no.
struct FailingLauncher : Tazu::ElevationLauncher
{
    Launch launch (const juce::File&, const juce::StringArray&) override { return { Outcome::failed, nullptr }; }
};

// Starts a program that ends at once with the given code, as a prompt helper does
// when the user declines (126) or is not authorised (127).
struct EarlyExitLauncher : Tazu::ElevationLauncher
{
    explicit EarlyExitLauncher (int c) : code (c) {}
    int code;
    // The program did start, so that is the outcome given here. What became of the prompt is known
    // only later, from the exit code that the session passes to interpretEarlyExit.
    Launch launch (const juce::File&, const juce::StringArray&) override
    {
        auto process = Tazu::spawnProcess (juce::File ("/bin/sh"), { "-c", "exit " + juce::String (code) });
        return { Outcome::started, std::move (process) };
    }
    // Started is the answer for a code that says nothing about the prompt. With 0, the session
    // then sees a process that ended without a greeting, which is a 1.
    Outcome interpretEarlyExit (int exitCode) override
    {
        return exitCode == 126 ? Outcome::declined : exitCode == 127 ? Outcome::failed
                                                                     : Outcome::started;
    }
};

// The far side played in this process: writes the given chunks, then records what it reads.
struct FakePeerLauncher : Tazu::ElevationLauncher
{
    // Makes the texts to send, given the token that a valid greeting has to repeat. Each string is
    // written on its own, so a test decides where lines are cut or run together.
    std::function<juce::StringArray (const juce::String& token)> chunks;
    std::thread peer;
    juce::String received;
    // Plays the life of the process: the peer thread clears it when it is done and Alive reads it
    // from the session's thread, hence the atomic.
    std::atomic<bool> running { true };

    struct Alive : Tazu::LaunchedProcess
    {
        explicit Alive (std::atomic<bool>& r) : flag (r) {}
        // Refers to the launcher's flag, so the launcher has to outlive this object.
        std::atomic<bool>& flag;
        bool isRunning() override { return flag; }
        // Looks at the flag every 5 ms for at most the given time and returns true if the peer has
        // ended by then.
        bool waitForExit (int ms) override
        {
            for (const auto end = now() + ms; flag && now() < end;)
                juce::Thread::sleep (5);
            return ! flag;
        }
        int getExitCode() override { return 0; }
    };

    // Destroying a std::thread that is still joinable would end the whole program. The join comes
    // to an end because the peer's reads give up after 3 s of silence.
    ~FakePeerLauncher() override
    {
        if (peer.joinable())
            peer.join();
    }

    Launch launch (const juce::File&, const juce::StringArray& arguments) override
    {
        // The arguments are the mode, the pipe's path and the token, in that order; the tests that
        // rewrite them rely on the same places.
        const auto path = arguments[1];
        const auto token = arguments[2];
        peer = std::thread ([this, path, token]
                            {
            juce::String error;
            auto pipe = Tazu::SessionPipe::connect (path, (juce::uint32) getuid(), error);
            if (pipe == nullptr)
                return;
            for (const auto& chunk : chunks (token))
            {
                const auto bytes = chunk.toStdString();
                pipe->writeAll (bytes.data(), bytes.size(), 1000);
                // A pause between writes, so that the session is likely to read each chunk by
                // itself and has to put the lines together.
                juce::Thread::sleep (30);
            }
            char buffer[256];
            // Collects until the session closes its end or is silent for 3 s. The flag falls after
            // the last append, so once stop has seen the peer end, the test can read received
            // without a race.
            for (int got; (got = pipe->read (buffer, sizeof (buffer), 3000)) > 0;)
                received += juce::String::fromUTF8 (buffer, got);
            running = false; });
        return { Outcome::started, std::make_unique<Alive> (running) };
    }
};

int countLeftovers (const juce::File& folder, const juce::String& pattern)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, pattern);
}
} // namespace

TEST (ElevatedSession, TwoRunsShareOneInstanceAndMapExitCodes)
{
    TazuTest::TempFolder pipes, work;
    HelperLauncher* launcher = nullptr;
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());

    // Files of the batch name that were there before are someone else's: they stay.
    const juce::File temporary (juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp"));
    const auto decoy = temporary.getChildFile ("elevated_session.sh"), decoyBat = temporary.getChildFile ("elevated_session.bat");
    ASSERT_TRUE (decoy.replaceWithText ("not yours") && decoyBat.replaceWithText ("not yours either"));

    const juce::ScopedLock sl (session->lock);
    // The file shows that the script really ran; an exit code of 0 alone could come from a session
    // that did nothing.
    const auto marker = work / "ran.txt";
    EXPECT_EQ (session->run ("echo ran > " + marker.getFullPathName().quoted ('\'') + "\nexit 0\n"), 0);
    EXPECT_EQ (marker.loadFileAsString().trim(), "ran");
    // Any exit code but 0 becomes 1, here from 5. The script in the next line has no exit of its
    // own and so ends with the status of its last command.
    EXPECT_EQ (session->run ("exit 5\n"), 1);
    EXPECT_EQ (session->run ("true\n"), 0);
    EXPECT_EQ (launcher->launches.load(), 1);
    EXPECT_TRUE (session->isConnected());

    // Lots of output must not stall the elevated side.
    EXPECT_EQ (session->run ("i=0; while [ $i -lt 20000 ]; do echo line line line line line; echo err >&2; i=$((i+1)); done\n"), 0);

    session->stop();
    EXPECT_FALSE (session->isConnected());
    // stop must wait for the instance to end before it lets go of the process. The pipe folder and
    // the temporary script files have to be gone as well.
    EXPECT_TRUE (launcher->lastEndedAtRelease->load());
    EXPECT_EQ (countLeftovers (pipes.get(), "*"), 0);
    EXPECT_EQ (countLeftovers (juce::File (juce::SystemStats::getEnvironmentVariable ("TMPDIR", "/tmp")), "tazu-elevated-*"), 0);

    // After a stop, the next run starts a new instance.
    EXPECT_EQ (session->run ("exit 0\n"), 0);
    EXPECT_EQ (launcher->launches.load(), 2);

    EXPECT_EQ (decoy.loadFileAsString(), "not yours");
    EXPECT_EQ (decoyBat.loadFileAsString(), "not yours either");
    decoy.deleteFile();
    decoyBat.deleteFile();
}

TEST (ElevatedSession, DeclinedPromptLeavesTheSessionIdle)
{
    TazuTest::TempFolder pipes;
    auto owned = std::make_unique<DecliningLauncher>();
    // Taken before the session becomes the owner; it stays valid for as long as the session keeps
    // this launcher.
    auto* launcher = owned.get();
    ElevatedSession session (std::move (owned), CoreTest::helper(), pipes.get(), {});

    EXPECT_EQ (session.run ("exit 0\n"), 2);
    EXPECT_FALSE (session.isConnected());
    EXPECT_EQ (session.run ("exit 0\n"), 2); // prompts again
    EXPECT_EQ (launcher->launches, 2);
    EXPECT_EQ (countLeftovers (pipes.get(), "*"), 0);
}

TEST (ElevatedSession, LaunchOutcomes)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Tazu::ElevationLauncher>()> make;
        int expected;
    };
    // Exit codes 126 and 127 pass through interpretEarlyExit and become 2 and 3. Code 0 gives no
    // verdict on the prompt, so the missing greeting decides and the result is 1.
    const Case cases[] = {
        { "prompt helper reports a refusal", []
          { return std::make_unique<EarlyExitLauncher> (126); },
          2 },
        { "prompt helper not authorised", []
          { return std::make_unique<EarlyExitLauncher> (127); },
          3 },
        { "started but ended without a greeting", []
          { return std::make_unique<EarlyExitLauncher> (0); },
          1 },
        { "launch failed", []
          { return std::make_unique<FailingLauncher>(); },
          3 },
    };
    for (const auto& c : cases)
    {
        TazuTest::TempFolder pipes;
        ElevatedSession session (c.make(), CoreTest::helper(), pipes.get(), {});
        const auto start = now();
        EXPECT_EQ (session.run ("exit 0\n"), c.expected) << c.what;
        // The session has to notice that the process is gone, and not sit waiting for a greeting
        // that can no longer come.
        EXPECT_LT (now() - start, 3000.0) << c.what;
        EXPECT_FALSE (session.isConnected()) << c.what;
    }
}

TEST (ElevatedSession, NoGreetingOrAWrongTokenFails)
{
    TazuTest::TempFolder pipes;
    {
        // A process that never greets.
        struct Silent : Tazu::ElevationLauncher
        {
            Launch launch (const juce::File&, const juce::StringArray&) override
            {
                return { Outcome::started, Tazu::spawnProcess (juce::File ("/bin/sleep"), { "3" }) };
            }
        };
        ElevatedSession::Options options;
        // Waiting 400 ms for the greeting and 100 ms for the exit makes about half a second, while
        // the silent process sleeps for 3 s. Staying below 2.5 s therefore shows that the time-out
        // ended the wait and not the end of the process.
        options.greetingTimeoutMs = 400;
        options.exitWaitMs = 100;
        ElevatedSession session (std::make_unique<Silent>(), CoreTest::helper(), pipes.get(), options);
        const auto start = now();
        EXPECT_EQ (session.run ("exit 0\n"), 1);
        EXPECT_LT (now() - start, 2500.0);
    }
    {
        HelperLauncher* launcher = nullptr;
        auto session = CoreTest::makeHelperSession (launcher, pipes.get());
        // Swaps the token on its way to the helper. The helper itself works and greets in good
        // order, but with a token that this session did not hand out.
        launcher->rewrite = [] (juce::StringArray args)
        {
            args.set (2, "0123456789abcdef0123456789abcdef");
            return args;
        };
        EXPECT_EQ (session->run ("exit 0\n"), 1);
        EXPECT_FALSE (session->isConnected());
        EXPECT_TRUE (launcher->lastEndedAtRelease->load()); // it was told to go and went
    }
}

TEST (ElevatedSession, KilledMidScriptFailsWithinASecond)
{
    TazuTest::TempFolder pipes, work;
    HelperLauncher* launcher = nullptr;
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());

    // The script writes its parent's process id and its own into this file, and so tells the
    // killer which processes to end and that the script is under way.
    const auto pids = work / "pids";
    std::thread killer ([&]
                        {
        // The text is trimmed first, so a space in it means that a second number follows the
        // first.
        for (const auto end = now() + 10000; ! pids.loadFileAsString().trim().containsChar (' ') && now() < end;)
            juce::Thread::sleep (5);
        juce::StringArray both;
        both.addTokens (pids.loadFileAsString().trim(), " ", {});
        // The elevated instance, then its script.
        ::kill ((pid_t) both[0].getIntValue(), SIGKILL);
        ::kill ((pid_t) both[1].getIntValue(), SIGKILL); });

    const auto start = now();
    // In the script, $PPID is the elevated instance and $$ the shell that runs the script. The
    // sleep of 30 s keeps both busy, so a result within 3 s can come only from noticing their
    // death.
    const auto result = session->run ("echo \"$PPID $$\" > " + pids.getFullPathName().quoted ('\'') + "\nsleep 30\n");
    killer.join();
    EXPECT_EQ (result, 1);
    EXPECT_LT (now() - start, 3000.0);
    EXPECT_FALSE (session->isConnected());
}

TEST (ElevatedSession, StopSendsExitAndWaitsAtMostTwoSeconds)
{
    TazuTest::TempFolder pipes;
    {
        HelperLauncher* launcher = nullptr;
        auto session = CoreTest::makeHelperSession (launcher, pipes.get());
        // start connects and waits for the greeting without running a script; 0 is success, as for
        // run.
        ASSERT_EQ (session->start(), 0);
        const auto start = now();
        session->stop();
        // Less than the full two seconds: stop has to return as soon as the instance is gone.
        EXPECT_LT (now() - start, 1900.0);
        EXPECT_TRUE (launcher->lastEndedAtRelease->load());
    }
    {
        // An instance that ignores "EXIT".
        HelperLauncher* launcher = nullptr;
        auto session = CoreTest::makeHelperSession (launcher, pipes.get());
        // The first argument selects the helper's mode, and this mode is the one that stays when
        // told to leave.
        launcher->rewrite = [] (juce::StringArray args)
        {
            args.set (0, "stubborn-session");
            return args;
        };
        ASSERT_EQ (session->start(), 0);
        const auto start = now();
        session.reset(); // the destructor stops the session
        const auto took = now() - start;
        // A little below the two seconds, to allow for timer inaccuracy; the upper bound leaves
        // room for ending the instance and for a busy machine.
        EXPECT_GE (took, 1900.0);
        EXPECT_LT (took, 3500.0);
    }
}

TEST (ElevatedSession, LinesSplitOrJoinedArriveWholeAndInOrder)
{
    TazuTest::TempFolder pipes;
    auto owned = std::make_unique<FakePeerLauncher>();
    auto* peer = owned.get();
    peer->chunks = [] (const juce::String& token)
    {
        // The greeting is spread over three writes, with the token cut after ten characters. The
        // third write also holds a whole line and the start of the next, so what follows the
        // greeting must be kept for readLine: "sec" waits there until "ond" completes it.
        return juce::StringArray { "HEL", "LO " + token.substring (0, 10), token.substring (10) + "\r\nfirst line\nsec", "ond\n\n", "DONE 7\n" };
    };
    ElevatedSession session (std::move (owned), CoreTest::helper(), pipes.get(), {});

    ASSERT_EQ (session.start(), 0); // the greeting came in pieces and ends with a carriage return
    EXPECT_EQ (session.readLine (2000), "first line");
    EXPECT_EQ (session.readLine (2000), "second");
    // An empty line and a read that got nothing both give "". That "DONE 7" comes next shows that
    // this was the empty line sent by the peer.
    EXPECT_EQ (session.readLine (2000), "");
    EXPECT_EQ (session.readLine (2000), "DONE 7");
    EXPECT_TRUE (session.writeLine ("RUN abc"));
    session.stop();
    // Each line goes out with a single newline, and stop sends "EXIT" after what was written
    // before it.
    EXPECT_TRUE (peer->received.contains ("RUN abc\nEXIT\n")) << peer->received;
}

TEST (ElevatedSession, PipesArePrivateToTheirUser)
{
    TazuTest::TempFolder parent;
    auto pipe = Tazu::SessionPipe::create (parent.get(), "elevated_session_x");
    ASSERT_NE (pipe, nullptr);
    const auto folder = juce::File (pipe->getPath()).getParentDirectory();

    // The word struct is needed because stat is also the name of a function; the braces set the
    // fields to zero.
    struct stat info
    {
    };
    ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask leaves out the file type, so the permission bits are compared alone: the owner may
    // do everything, others nothing.
    EXPECT_EQ (info.st_mode & 0777, 0700u);

    juce::String error;
    EXPECT_EQ (Tazu::SessionPipe::connect (pipe->getPath(), 12345, error), nullptr); // someone else's
    EXPECT_TRUE (error.isNotEmpty());

    // Connecting checks the permissions as well as the owner. Each one is loosened by itself and
    // put back before the next, so every refusal has a single cause.
    CoreTest::setMode (folder, 0755);
    EXPECT_EQ (Tazu::SessionPipe::connect (pipe->getPath(), (juce::uint32) getuid(), error), nullptr);
    CoreTest::setMode (folder, 0700);

    CoreTest::setMode (juce::File (pipe->getPath() + ".down"), 0666);
    EXPECT_EQ (Tazu::SessionPipe::connect (pipe->getPath(), (juce::uint32) getuid(), error), nullptr);
    CoreTest::setMode (juce::File (pipe->getPath() + ".down"), 0600);

    EXPECT_EQ (Tazu::SessionPipe::connect ("relative/path", (juce::uint32) getuid(), error), nullptr);
    // With the permissions restored the same call succeeds, so the refusals above did not come
    // from a broken pipe.
    EXPECT_NE (Tazu::SessionPipe::connect (pipe->getPath(), (juce::uint32) getuid(), error), nullptr);

    // The server end owns the folder and removes it with itself.
    pipe.reset();
    EXPECT_FALSE (folder.exists());
}

TEST (ElevatedSession, ServerCommandLine)
{
    // The result says whether the command line was meant for the server, not whether a session
    // took place. A missing token or a pipe that is not there still gives true, so the program
    // does not go on to its normal start.
    EXPECT_FALSE (runElevatedSessionServer ("--something-else"));
    EXPECT_TRUE (runElevatedSessionServer ("--elevatedsession onlyone"));
    EXPECT_TRUE (runElevatedSessionServer ("--elevatedsession /nonexistent/pipe token"));
}

TEST (ElevatedSession, ServerEndsOnAnyLineThatIsNotRun)
{
    // The word that ends a session, a word the server does not act on, and "run" in small letters,
    // since commands are matched with their case.
    for (const auto* line : { "EXIT", "HELLO", "run lower case" })
    {
        TazuTest::TempFolder pipes;
        // A real elevated instance, talked to by hand.
        HelperLauncher* launcher = nullptr;
        auto real = CoreTest::makeHelperSession (launcher, pipes.get());
        // start does no more than the greeting, so the next line the instance reads is the one
        // written by hand.
        ASSERT_EQ (real->start(), 0);
        EXPECT_TRUE (real->writeLine (line));
        EXPECT_EQ (real->readLine (3000), ""); // it went away without answering
        real->stop();
        EXPECT_TRUE (launcher->lastEndedAtRelease->load()) << line;
    }
}

TEST (ElevatedSession, AnUnreadableExitCodeIsAFailure)
{
    // No number, nothing at all, and a 0 with a letter behind it. A reader that stops at the first
    // odd character would take the last one for 0 and report success for a script whose end is
    // unknown.
    for (const auto* done : { "DONE abc\n", "DONE\n", "DONE 0x\n" })
    {
        TazuTest::TempFolder pipes;
        auto owned = std::make_unique<FakePeerLauncher>();
        owned->chunks = [done] (const juce::String& token)
        { return juce::StringArray { "HELLO " + token + "\n", done }; };
        ElevatedSession session (std::move (owned), CoreTest::helper(), pipes.get(), {});
        EXPECT_EQ (session.run ("exit 0\n"), 1) << done;
    }
    TazuTest::TempFolder pipes;
    auto owned = std::make_unique<FakePeerLauncher>();
    // Lines before "DONE" are passed over, and spaces around the number do no harm: "DONE  0 " is
    // still a 0.
    owned->chunks = [] (const juce::String& token)
    { return juce::StringArray { "HELLO " + token + "\n", "noise\nDONE  0 \n" }; };
    ElevatedSession session (std::move (owned), CoreTest::helper(), pipes.get(), {});
    EXPECT_EQ (session.run ("exit 0\n"), 0);
}

namespace
{
// Puts a stand-in "pkexec" first on the PATH for the life of the object.
class FakePkexec
{
public:
    explicit FakePkexec (const juce::String& body)
    {
        const auto program = folder.get().getChildFile ("pkexec");
        program.replaceWithText ("#!/bin/sh\n" + body, false, false, "\n");
        CoreTest::setMode (program, 0755);
        previous = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
        setenv ("PATH", (folder.get().getFullPathName() + ":" + previous).toRawUTF8(), 1);
    }

    // The body runs before the members are destroyed, so PATH no longer names the folder when it
    // is deleted.
    ~FakePkexec() { setenv ("PATH", previous.toRawUTF8(), 1); }

private:
    TazuTest::TempFolder folder;
    juce::String previous;
};
} // namespace

TEST (ElevatedSession, ThePkexecLauncher)
{
    struct Case
    {
        const char* what;
        juce::String pkexecBody;
        int expected;
    };
    const Case cases[] = {
        { "the user dismissed the prompt", "exit 126\n", 2 },
        { "not authorised", "exit 127\n", 3 },
        { "granted: runs the program as the invoking user's helper", "PKEXEC_UID=$(id -u) exec \"$@\"\n", 0 },
        // The elevated side refuses a pipe that does not belong to the user who asked.
        { "a pipe of another user", "PKEXEC_UID=12345 exec \"$@\"\n", 1 },
    };
    for (const auto& c : cases)
    {
        // Declared before the session, so PATH is changed before the launch and put back only
        // after the session is gone.
        FakePkexec pkexec (c.pkexecBody);
        TazuTest::TempFolder pipes;
        ElevatedSession session (Tazu::ElevationLauncher::createPkexec(), CoreTest::helper(), pipes.get(), {});
        EXPECT_EQ (session.run ("exit 0\n"), c.expected) << c.what;
    }
}

// The user may take longer over the password than the elevated side may take to greet.
TEST (ElevatedSession, TimeSpentAtThePromptDoesNotCountAgainstTheGreeting)
{
    // The prompt (8 s) outlasts the greeting time-out (6 s, room for the helper to start
    // on a busy machine), so only a wait that starts after the prompt can succeed.
    FakePkexec pkexec ("sleep 8\nPKEXEC_UID=$(id -u) exec \"$@\"\n");
    TazuTest::TempFolder pipes;
    ElevatedSession::Options options;
    options.greetingTimeoutMs = 6000;
    ElevatedSession session (Tazu::ElevationLauncher::createPkexec(), CoreTest::helper(), pipes.get(), options);
    const juce::ScopedLock sl (session.lock);
    EXPECT_EQ (session.run ("exit 0\n"), 0);
    // A second run works on the instance that is already connected, so its failure is the script's
    // exit code 3 and not a new prompt.
    EXPECT_EQ (session.run ("exit 3\n"), 1);
}

TEST (ElevatedSession, TheProcessWideSessionTakesAnotherLauncher)
{
    // One session serves the whole process, so both calls must give the same object.
    auto& session = getElevatedSession();
    EXPECT_EQ (&session, &getElevatedSession());
    // The direct launcher starts the helper without a prompt. It has to be in place before the
    // first run, which is what launches.
    session.setLauncher (Tazu::ElevationLauncher::createDirect(), CoreTest::helper());
    const juce::ScopedLock sl (session.lock);
    EXPECT_EQ (session.run ("exit 0\n"), 0);
    EXPECT_EQ (session.run ("exit 3\n"), 1);
    // The object lives on after this test, so its instance is ended here and not left connected
    // for other tests in the process.
    session.stop();
    EXPECT_FALSE (session.isConnected());
}
