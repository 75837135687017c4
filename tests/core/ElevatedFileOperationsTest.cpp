/*
 * Checks how a batch of deletes, new folders, copies and moves is carried out: directly where this
 * user may, and otherwise as one shell script that an elevated session runs. The tests take the
 * stages in turn: the script's text, the paths kept out of it, execute with the number of elevated
 * launches it caused, and the separate entry that runs a batch file. Scripts are compared as text
 * and also really run, since correct text alone does not show that a shell reads the names
 * literally. Sessions here start a helper program and keep their pipes in a temporary folder.
 */
#include "ElevatedFileOperations.h"
#include "ElevatedTestSupport.h"
#include "OperationLists.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using PathPair = ElevatedFileOperations::PathPair;

using TazuTest::pairs;
using TazuTest::strings;

// Joins the items as a script has them, with a newline after the last one too. An empty item gives
// a blank line: "a", "", "b" becomes "a\n\nb\n".
juce::String lines (std::initializer_list<juce::String> items)
{
    return strings (items).joinIntoString ("\n") + "\n";
}

// Uses the same quoting as the code under test, so the expected scripts check order and commands
// but not the quoting itself. That is pinned by literals in ScriptSections and by running names
// full of shell characters.
juce::String q (const juce::File& f)
{
    return quoteForShell (f.getFullPathName());
}

// Builds the spec that the helper's "fileops-script" mode reads; the helper answers with lists
// under the same four keys. The raw DynamicObject is owned by the returned var, which counts
// references to it.
juce::var toJson (const juce::StringArray& deletes, const juce::StringArray& creates, const juce::Array<PathPair>& copies, const juce::Array<PathPair>& moves)
{
    auto list = [] (const juce::StringArray& strings)
    {
        juce::Array<juce::var> out;
        for (const auto& s : strings)
            out.add (s);
        return juce::var (out);
    };
    // Hides TazuTest::pairs inside this function: that one builds the array of pairs, this one
    // turns such an array into JSON, each pair as an array of two strings.
    auto pairs = [] (const juce::Array<PathPair>& in)
    {
        juce::Array<juce::var> out;
        for (const auto& p : in)
            out.add (juce::Array<juce::var> { p.first, p.second });
        return juce::var (out);
    };
    auto* object = new juce::DynamicObject();
    object->setProperty ("deletes", list (deletes));
    object->setProperty ("creates", list (creates));
    object->setProperty ("copies", pairs (copies));
    object->setProperty ("moves", pairs (moves));
    return object;
}
} // namespace

// As "nobody" against root's tree every direct attempt fails, so the whole batch goes
// into the script; the script then runs elevated and really does the work.
TEST (ElevatedFileOperations, UnprivilegedBatchBecomesAScriptThatRunsElevated)
{
    if (! CoreTest::canSwitchToNobody())
        GTEST_SKIP() << "needs root and setpriv";

    CoreTest::SharedTempFolder shared;
    const auto tree = shared / "tree";
    tree.createDirectory();
    const auto oldFolder = tree.getChildFile ("old stuff");
    oldFolder.createDirectory();
    oldFolder.getChildFile ("a.txt").replaceWithText ("a");
    // The names in this tree would each upset a script that quoted them badly: a single quote ends
    // a quoted string, $(...) runs a command, and a newline splits a line in two. If this one were
    // ever expanded, it would leave a file called "pwned", which is looked for at the end.
    const auto hostileFile = tree.getChildFile ("it's $(touch pwned).txt");
    hostileFile.replaceWithText ("x");
    const auto newFolder = tree.getChildFile ("new\nline");
    const auto source = tree.getChildFile ("src \"quoted\".txt");
    source.replaceWithText ("copy me");
    const auto copyTarget = tree.getChildFile ("copies/$(id)/x.txt");
    const auto dashed = tree.getChildFile ("-dash.dll");
    dashed.replaceWithText ("plugin");
    const auto moveTarget = tree.getChildFile ("moved/-dash.dll");
    const auto vanished = tree.getChildFile ("never there");

    const auto spec = shared / "spec.json";
    spec.replaceWithText (juce::JSON::toString (
        toJson (strings ({ oldFolder.getFullPathName(), hostileFile.getFullPathName(), vanished.getFullPathName() }),
                strings ({ newFolder.getFullPathName() }),
                pairs ({ { source.getFullPathName(), copyTarget.getFullPathName() } }),
                pairs ({ { dashed.getFullPathName(), moveTarget.getFullPathName() } }))));
    // The spec was written by root, so "nobody" needs the read bit for others to open it.
    CoreTest::setMode (spec, 0644);

    // The helper tries each step as "nobody" and reports the steps that are still to do, together
    // with the script built from them.
    const auto result = juce::JSON::parse (CoreTest::runHelperAsNobody ({ "fileops-script", spec.getFullPathName() }));
    ASSERT_TRUE (result.isObject());
    EXPECT_EQ (result["deletes"].size(), 2); // the vanished path is not kept
    EXPECT_EQ (result["creates"].size(), 1);
    EXPECT_EQ (result["copies"].size(), 1);
    EXPECT_EQ (result["moves"].size(), 1);

    const auto script = result["script"].toString();
    // The order matters: deletes first, so that a new item can take a freed name, then the folders
    // that copies and moves need, then the copies and moves. A failed copy or move ends the script
    // with 1 at once, while a failed rm or mkdir does not. With -T the target is taken as the file
    // itself and not as a folder to put it into, and -- ends the options.
    const auto expected = lines ({
        "rm -rf -- " + q (oldFolder),
        "rm -f -- " + q (hostileFile),
        "[ -d " + q (newFolder) + " ] || mkdir -p -- " + q (newFolder),
        "[ -d " + q (copyTarget.getParentDirectory()) + " ] || mkdir -p -- " + q (copyTarget.getParentDirectory()),
        "[ -d " + q (moveTarget.getParentDirectory()) + " ] || mkdir -p -- " + q (moveTarget.getParentDirectory()),
        "",
        "cp -f -T -- " + q (source) + " " + q (copyTarget),
        "[ $? -eq 0 ] || exit 1",
        "mv -f -T -- " + q (dashed) + " " + q (moveTarget),
        "[ $? -eq 0 ] || exit 1",
        "exit 0",
    });
    EXPECT_EQ (script, expected);
    EXPECT_TRUE (hostileFile.existsAsFile()); // nothing happened directly

    TazuTest::TempFolder pipes;
    CoreTest::HelperLauncher* launcher = nullptr;
    // This process is root, so the helper it starts has the rights that "nobody" lacked, and the
    // same script can now do its work.
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());
    {
        const juce::ScopedLock sl (session->lock);
        EXPECT_EQ (session->run (script), 0);
    }

    EXPECT_FALSE (oldFolder.exists());
    EXPECT_FALSE (hostileFile.exists());
    EXPECT_TRUE (newFolder.isDirectory());
    EXPECT_EQ (copyTarget.loadFileAsString(), "copy me");
    EXPECT_FALSE (dashed.exists());
    EXPECT_EQ (moveTarget.loadFileAsString(), "plugin");
    // Names were taken literally: nothing was run from them.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (tree.getChildFile ("pwned").exists());
    // One folder means that "$(id)" stayed a single literal name. Had the shell split or expanded
    // it, there could be others beside it.
    EXPECT_EQ (tree.getChildFile ("copies").getNumberOfChildFiles (juce::File::findDirectories), 1);
}

TEST (ElevatedFileOperations, AllDoneDirectlyNeverStartsTheSession)
{
    TazuTest::TempFolder temp, pipes;
    (temp / "gone").createDirectory();
    (temp / "gone/inner.txt").replaceWithText ("x");
    (temp / "link-target").createDirectory();
    (temp / "link-target/keep.txt").replaceWithText ("keep");
    (temp / "link-target").createSymbolicLink (temp / "a link", true);
    (temp / "from.txt").replaceWithText ("moved");
    (temp / "copy.txt").replaceWithText ("copied");
    (temp / "existing.txt").replaceWithText ("old");

    // One step of each kind, plus a delete of something that is not there, which counts as done.
    // The move goes onto an existing file and has to replace it.
    ElevatedFileOperations batch;
    batch.addDelete ((temp / "gone").getFullPathName());
    batch.addDelete ((temp / "a link").getFullPathName()); // the link goes, not what it points to
    batch.addDelete ((temp / "not there").getFullPathName());
    batch.addCreateFolder ((temp / "made/deep").getFullPathName());
    batch.addCopy ((temp / "copy.txt").getFullPathName(), (temp / "new parent/copy.txt").getFullPathName());
    batch.addMove ((temp / "from.txt").getFullPathName(), (temp / "existing.txt").getFullPathName());

    CoreTest::HelperLauncher* launcher = nullptr;
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());
    EXPECT_EQ (batch.execute (*session), 0);
    // No launch means that the user would have seen no prompt.
    EXPECT_EQ (launcher->launches.load(), 0);

    EXPECT_FALSE ((temp / "gone").exists());
    // existsAsFile follows links and is false for one that leads to a folder, so isSymbolicLink is
    // what would notice a link left behind.
    EXPECT_FALSE ((temp / "a link").existsAsFile() || (temp / "a link").isSymbolicLink());
    EXPECT_EQ ((temp / "link-target/keep.txt").loadFileAsString(), "keep");
    EXPECT_TRUE ((temp / "made/deep").isDirectory());
    EXPECT_EQ ((temp / "new parent/copy.txt").loadFileAsString(), "copied");
    EXPECT_EQ ((temp / "existing.txt").loadFileAsString(), "moved");
    EXPECT_FALSE ((temp / "from.txt").exists());
}

TEST (ElevatedFileOperations, ScriptSections)
{
    TazuTest::TempFolder temp;
    const auto existingParent = temp / "exists";
    existingParent.createDirectory();
    const auto folder = temp / "new";

    // A folder to create that is also a move target's parent stands once; an existing parent not at all.
    const auto script = buildBatchScript (strings ({ (temp / "vanished").getFullPathName() }), strings ({ folder.getFullPathName() }), pairs ({ { "/src/a", existingParent.getChildFile ("a").getFullPathName() } }), pairs ({ { "/src/b", folder.getChildFile ("b").getFullPathName() } }));
    // The vanished path gets no rm line, as nothing stands there to remove. The sources under /src
    // do not exist either, yet they stay in: a missing source is left for cp or mv to report.
    const auto expected = lines ({
        "[ -d " + q (folder) + " ] || mkdir -p -- " + q (folder),
        "",
        "cp -f -T -- '/src/a' " + q (existingParent.getChildFile ("a")),
        "[ $? -eq 0 ] || exit 1",
        "mv -f -T -- '/src/b' " + q (folder.getChildFile ("b")),
        "[ $? -eq 0 ] || exit 1",
        "exit 0",
    });
    EXPECT_EQ (script, expected);

    // An already quoted path is taken as it is: quotes are part of a name here.
    EXPECT_EQ (quoteForShell ("/a/\"b c\""), "'/a/\"b c\"'");
    // A single quote cannot stand inside a single-quoted string, so the string is closed, an
    // escaped quote is added and a new string opened: '/it' then \' then 's'.
    EXPECT_EQ (quoteForShell ("/it's"), "'/it'\\''s'");
}

TEST (ElevatedFileOperations, UnsafePathsNeverReachAScript)
{
    // Refused are paths that are not absolute, the root itself, and paths with "." or ".." as a
    // whole component. A name that merely starts with two dots, as in "/a/..b/c", is an ordinary
    // one.
    for (const auto* bad : { "", "relative/path", "/", "//", "/a/../etc", "/a/..", "../x", "/.", "/home/./x", "/tmp/." })
    {
        EXPECT_FALSE (isSafeElevatedPath (bad)) << bad;
        // A pair is dropped if either of its sides is unsafe, so no step is left and the script is
        // the blank line between its sections and the final exit.
        EXPECT_EQ (buildBatchScript (strings ({ bad }), strings ({ bad }), pairs ({ { "/ok", bad } }), pairs ({ { bad, "/ok" } })),
                   "\nexit 0\n")
            << bad;
    }
    EXPECT_TRUE (isSafeElevatedPath ("/a/..b/c"));
    EXPECT_TRUE (isSafeElevatedPath ("/a/b"));

    TazuTest::TempFolder pipes;
    CoreTest::HelperLauncher* launcher = nullptr;
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());
    ElevatedFileOperations batch;
    batch.addDelete ("/");
    batch.addCreateFolder ("relative");
    // Refused steps make the batch fail even though nothing is left to run elevated, so a caller
    // does not take a skipped step for a finished one.
    EXPECT_EQ (batch.execute (*session), 1);
    EXPECT_EQ (launcher->launches.load(), 0);
}

TEST (ElevatedFileOperations, StepsThatDidNotHappenAreFailures)
{
    TazuTest::TempFolder temp, pipes;
    const auto file = temp / "a file";
    file.replaceWithText ("x");

    CoreTest::HelperLauncher* launcher = nullptr;
    auto session = CoreTest::makeHelperSession (launcher, pipes.get());

    // Cannot be made even elevated (its parent is a file); the script itself ends with 0.
    ElevatedFileOperations create;
    create.addCreateFolder (file.getChildFile ("child").getFullPathName());
    // The script's mkdir line has no exit check after it, so the 1 cannot come from the script's
    // own exit code. The batch has to find for itself that the folder is not there.
    EXPECT_EQ (create.execute (*session), 1);
    EXPECT_EQ (launcher->launches.load(), 1);

    // A move whose source is missing ends the script with 1.
    ElevatedFileOperations move;
    move.addMove ((temp / "missing").getFullPathName(), (temp / "target").getFullPathName());
    EXPECT_EQ (move.execute (*session), 1);
    EXPECT_EQ (launcher->launches.load(), 1); // the same instance
}

TEST (ElevatedFileOperations, ElevatedFileCopyEntry)
{
    TazuTest::TempFolder temp;
    struct Case
    {
        const char* body;
        bool quoted;
        int expected;
    };
    // The exit code comes back unchanged, so 7 stays 7. A session's run is different and turns any
    // code but 0 into 1.
    const Case cases[] = { { "exit 0\n", true, 0 }, { "exit 1\n", true, 1 }, { "exit 7\n", false, 7 } };
    for (const auto& c : cases)
    {
        const auto batch = temp / "batch file.sh";
        // JUCE writes "\r\n" unless told otherwise, and sh would take the carriage return as part
        // of the command.
        batch.replaceWithText (c.body, false, false, "\n");
        const auto path = batch.getFullPathName();
        juce::ChildProcess child;
        // No shell stands between this call and the helper, so the quotes arrive as part of the
        // argument and the helper has to take them off.
        ASSERT_TRUE (child.start (juce::StringArray { CoreTest::helper().getFullPathName(), "--elevatedfilecopy", c.quoted ? path.quoted() : path }));
        ASSERT_TRUE (child.waitForProcessToFinish (10000));
        EXPECT_EQ ((int) child.getExitCode(), c.expected) << c.body;
    }

    // A missing batch file is a failure.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { CoreTest::helper().getFullPathName(), "--elevatedfilecopy", (temp / "missing.sh").getFullPathName().quoted() }));
    ASSERT_TRUE (child.waitForProcessToFinish (10000));
    EXPECT_EQ ((int) child.getExitCode(), 1);

    // False says that the command line is not meant for this entry, so the program can go on with
    // its normal start.
    EXPECT_FALSE (runElevatedFileCopy ("--other"));
    // A quoted path runs to its closing quote and may hold spaces; one without quotes ends at the
    // next space. Words before the switch or after the path are ignored.
    EXPECT_EQ (parseElevatedFileCopyPath ("--elevatedfilecopy \"/a b/c.sh\" more"), "/a b/c.sh");
    EXPECT_EQ (parseElevatedFileCopyPath ("x --elevatedfilecopy /a/c.sh more"), "/a/c.sh");
}

TEST (ElevatedFileOperations, BatchFileThroughThePkexecLauncher)
{
    TazuTest::TempFolder temp, bin;
    const auto batch = temp / "batch.sh";
    batch.replaceWithText ("exit 4\n", false, false, "\n");
    const auto pkexec = bin / "pkexec";
    // PATH belongs to the whole process, so it is put back at the end. The checks in between are
    // EXPECTs, which do not leave the test early and skip that.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin");
    setenv ("PATH", (bin.get().getFullPathName() + ":" + previous).toRawUTF8(), 1);

    const std::pair<const char*, int> cases[] = { { "exec \"$@\"\n", 4 }, { "exit 126\n", 1 }, { "exit 127\n", 1 } };
    for (const auto& [body, expected] : cases)
    {
        pkexec.replaceWithText (juce::String ("#!/bin/sh\n") + body, false, false, "\n");
        CoreTest::setMode (pkexec, 0755);
        EXPECT_EQ (runElevatedBatchFile (batch, *Tazu::ElevationLauncher::createPkexec()), expected) << body;
    }
    setenv ("PATH", previous.toRawUTF8(), 1);
}
