// The elevated file operations' cmd.exe batch, run by the real cmd.exe (here: Wine's) on
// folders of the sandbox whose names hold blanks, quotes' neighbours and non-ASCII text.

#include "ElevatedFileOperations.h"
#include "OperationLists.h"
#include "TestEnvironment.h"
#include "platform/ScriptRunner.h"

#include <gtest/gtest.h>

namespace
{
using PathPair = ElevatedFileOperations::PathPair;

juce::String p (const juce::File& f)
{
    return f.getFullPathName();
}

// The quotes keep a path with blanks together as one argument for cmd.exe.
juce::String q (const juce::File& f)
{
    return "\"" + f.getFullPathName() + "\"";
}

using TazuTest::pairs;
using TazuTest::strings;

// The last line ends in CR LF too, and an empty item gives a blank line: { "", "exit /b 0" }
// becomes "\r\nexit /b 0\r\n".
juce::String lines (const juce::StringArray& items)
{
    return items.joinIntoString ("\r\n") + "\r\n";
}

// Hands the script over as UTF-8 bytes without the terminating null and returns what the batch
// exited with.
int runThroughCmd (const juce::String& script)
{
    return Tazu::ScriptRunner::run (juce::MemoryBlock (script.toRawUTF8(), script.getNumBytesAsUTF8()));
}

// A failed assertion in here returns from this helper alone; the calling test is marked as failed
// but goes on. The null line ending keeps the text's own line breaks as they are.
void write (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr)) << p (file);
}
} // namespace

TEST (WindowsElevatedFiles, ABatchThroughCmdRemovesMakesCopiesAndMovesForReal)
{
    const TazuTest::TempFolder temp;
    // Blanks, an apostrophe, brackets and a non-ASCII letter sit in the root's name, so each path
    // of the test carries them through the batch.
    const auto root = temp.get().getChildFile (juce::CharPointer_UTF8 ("J\xc3\xb6rg's (test) files"));
    const auto oldFolder = root.getChildFile ("old stuff");
    write (oldFolder.getChildFile ("inner/a b.txt"), "a");
    const auto oldFile = root.getChildFile ("plug in.dll");
    write (oldFile, "dll");
    // del refuses a read-only file unless it is given /f, so this file shows that the switch is
    // needed.
    oldFile.setReadOnly (true);
    // Nothing exists at this path, and the expected batch below has no line for it.
    const auto vanished = root.getChildFile ("never there");
    const auto newFolder = root.getChildFile ("new/deep folder");
    const auto copySource = root.getChildFile ("preset 1.txt");
    write (copySource, "copy me");
    const auto copyTarget = root.getChildFile (juce::CharPointer_UTF8 ("copies \xc3\xa9t\xc3\xa9/x.txt"));
    const auto library = root.getChildFile ("Welko Library");
    write (library.getChildFile ("Samples/one.wav"), "one");
    const auto libraryTarget = root.getChildFile ("moved here/Welko Library");
    const auto replacing = root.getChildFile ("new.json");
    write (replacing, "new");
    const auto replaced = root.getChildFile ("settings.json");
    // The target of the second move exists already, so this move has to replace a file, while the
    // library moves to a new place.
    write (replaced, "old");

    // The script has to be built while the old items still exist: the folder gets rmdir and the
    // file gets del. The parent of settings.json is the root, which is there, so it gets no mkdir
    // line.
    const auto script = buildBatchScript (strings ({ p (oldFolder), p (oldFile), p (vanished) }), strings ({ p (newFolder) }), pairs ({ { p (copySource), p (copyTarget) } }), pairs ({ { p (library), p (libraryTarget) }, { p (replacing), p (replaced) } }));
    // The lines before the blank one remove and make folders without looking at the result. After
    // it, each copy or move has two checks before and one behind: the source must exist, the
    // target must not be a folder (the pattern with \* matches in a folder), and the command must
    // have succeeded. Without the folder check, move would put the source inside that folder.
    EXPECT_EQ (script, lines ({ "rmdir /s /q " + q (oldFolder), "del /f " + q (oldFile), "if not exist " + q (newFolder) + " mkdir " + q (newFolder), "if not exist " + q (copyTarget.getParentDirectory()) + " mkdir " + q (copyTarget.getParentDirectory()), "if not exist " + q (libraryTarget.getParentDirectory()) + " mkdir " + q (libraryTarget.getParentDirectory()), "", "if not exist " + q (copySource) + " goto :error", "if exist \"" + p (copyTarget) + "\\*\" goto :error", "copy " + q (copySource) + " " + q (copyTarget), "if %errorlevel% neq 0 goto :error", "if not exist " + q (library) + " goto :error", "if exist \"" + p (libraryTarget) + "\\*\" goto :error", "move " + q (library) + " " + q (libraryTarget), "if %errorlevel% neq 0 goto :error", "if not exist " + q (replacing) + " goto :error", "if exist \"" + p (replaced) + "\\*\" goto :error", "move " + q (replacing) + " " + q (replaced), "if %errorlevel% neq 0 goto :error", "exit /b 0", ":error", "exit /b 1" }));

    EXPECT_EQ (runThroughCmd (script), 0) << script;
    EXPECT_FALSE (oldFolder.exists());
    EXPECT_FALSE (oldFile.exists());
    EXPECT_TRUE (newFolder.isDirectory());
    EXPECT_EQ (copyTarget.loadFileAsString(), "copy me");
    EXPECT_EQ (copySource.loadFileAsString(), "copy me");
    EXPECT_FALSE (library.exists());
    EXPECT_EQ (libraryTarget.getChildFile ("Samples/one.wav").loadFileAsString(), "one");
    EXPECT_FALSE (replacing.exists());
    EXPECT_EQ (replaced.loadFileAsString(), "new");
}

TEST (WindowsElevatedFiles, AFailingMoveEndsTheBatchWithOneAndNothingAfterItRuns)
{
    const TazuTest::TempFolder temp;
    const auto missing = temp / "missing source";
    const auto file = temp / "a file.txt";
    write (file, "stays");
    const auto folderTarget = temp / "an existing folder";
    write (folderTarget.getChildFile ("keep.txt"), "keep");
    const auto later = temp / "later.txt";
    write (later, "later");

    // One way for a move to fail; the text names the case in a failure message.
    struct Case
    {
        const char* what;
        PathPair failing;
    };
    // The first case stops at the check for the source, the second at the check for a folder as
    // the target. Neither moves anything, so both can use the same files.
    const Case cases[] = {
        { "the source is missing", { p (missing), p (temp / "target") } },
        { "the target is a folder, which a move would enter", { p (file), p (folderTarget) } },
    };
    for (const auto& c : cases)
    {
        // The failing pair comes first and a sound pair second, so later.txt staying where it is
        // shows that the batch left at the error.
        const auto script = buildBatchScript ({}, {}, {}, pairs ({ c.failing, { p (later), p (temp / "moved later.txt") } }));
        EXPECT_EQ (runThroughCmd (script), 1) << c.what;
        EXPECT_TRUE (later.existsAsFile()) << c.what;
        EXPECT_FALSE ((temp / "moved later.txt").exists()) << c.what;
    }
    EXPECT_EQ (file.loadFileAsString(), "stays");
    // The folder still holds keep.txt alone, so the refused move did not drop the file into it.
    EXPECT_FALSE (folderTarget.getChildFile ("a file.txt").exists());
    EXPECT_EQ (folderTarget.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (WindowsElevatedFiles, PathsCmdWouldReadOrWindowsWouldChangeAreRefused)
{
    // Among these are roots and bare shares, paths that are not absolute, forward slashes, dot
    // components, names ending in a dot or blank, characters that cmd.exe interprets, wildcards,
    // stream names and control characters.
    const char* const refused[] = {
        "",
        "C:",
        "C:\\",
        "C:\\\\",
        "\\\\server\\share",
        "\\\\server\\share\\",
        "relative\\path",
        "\\no\\drive",
        "C:relative",
        "/c/unix",
        "C:/forward/slashes",
        "C:\\a\\..\\Windows",
        "C:\\a\\.",
        "C:\\a\\b.",
        "C:\\a\\b ",
        "C:\\100%\\x",
        "C:\\%PATH%\\x",
        "C:\\a!b!\\x",
        "C:\\a^b",
        "C:\\a&del x",
        "C:\\a|b",
        "C:\\a<b",
        "C:\\a>b",
        "C:\\\"quoted\"",
        "\"C:\\a b\"",
        "C:\\a*",
        "C:\\a?",
        "\\\\?\\C:\\x",
        "C:\\a\\b:stream",
        "C:\\line\nbreak",
        "C:\\tab\tx",
    };
    for (const auto* bad : refused)
    {
        EXPECT_FALSE (isSafeElevatedPath (bad)) << bad;
        // The bad path is used as a removal, a new folder, a copy target and a move source. Each
        // entry is dropped whole, even where its other half is C:\ok, and what remains is the
        // frame of a batch without work, which exits with 0.
        EXPECT_EQ (buildBatchScript (strings ({ bad }), strings ({ bad }), pairs ({ { "C:\\ok", bad } }), pairs ({ { bad, "C:\\ok" } })), lines ({ "", "exit /b 0", ":error", "exit /b 1" }))
            << bad;
    }
    // These lie close to the refused ones: "..b" is a name and not a step upwards, a UNC path is
    // fine once it goes below the share, and a closing backslash is accepted after a folder name.
    for (const auto* good : { "C:\\a", "d:\\Libraries\\Welko (x64)\\it's", "C:\\a\\..b\\c", "\\\\nas\\music\\Welko", "C:\\a\\b\\" })
        EXPECT_TRUE (isSafeElevatedPath (good)) << good;
}

TEST (WindowsElevatedFiles, AScriptTheConsoleCodePageCannotHoldIsNotRun)
{
    const TazuTest::TempFolder temp;
    const auto folder = temp.get().getChildFile (juce::CharPointer_UTF8 ("smile \xf0\x9f\x98\x80"));
    const auto plain = temp / "plain";
    // The same folder would be made under a stand-in character's name otherwise.
    EXPECT_EQ (runThroughCmd ("mkdir " + q (plain) + "\r\nmkdir " + q (folder) + "\r\nexit /b 0\r\n"), 1);
    // The folder with the plain name would be made first, so its absence shows that the script was
    // refused before its first line and not halfway.
    EXPECT_FALSE (plain.exists());
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
