// The Windows implementations of the platform layer against the system (here: Wine).

#include "ElevatedSession.h"
#include "SystemProbes.h"
#include "TestEnvironment.h"
#include "platform/AdminCheck.h"
#include "platform/CrashDumpWriter.h"
#include "platform/DesktopNotifications.h"
#include "platform/Drives.h"
#include "platform/ElevationLauncher.h"
#include "platform/FileVersion.h"
#include "platform/InstanceLock.h"
#include "platform/KnownFolders.h"
#include "platform/NamedEvent.h"
#include "platform/NamedMutex.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessRunner.h"
#include "platform/QuitSignals.h"
#include "platform/Registry.h"
#include "platform/ScriptRunner.h"
#include "platform/SessionPipe.h"
#include "platform/SystemInfo.h"
#include "platform/WindowCorners.h"

#include <installer/PluginFiles.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
const juce::File helper (TAZU_WINDOWS_HELPER);

// Adds 12 hex digits of a random UUID, as in "WelkoTest-3f0a91c2d47b", so that kernel objects and
// registry keys of another run are not met by chance.
juce::String uniqueName (const juce::String& stem)
{
    return stem + "-" + juce::Uuid().toString().substring (0, 12);
}

/** Reads the child's output until the line arrives (the helper's own waits are bounded,
    so its output ends within them). One byte at a time: a larger read waits until it is full. */
bool waitForLine (juce::ChildProcess& child, const juce::String& line)
{
    std::string seen;
    char c = 0;
    // The read gives 1 for each byte and something else once the output has ended, which makes the
    // result false.
    while (child.readProcessOutput (&c, 1) == 1)
    {
        // The trim takes off the carriage return that the helper's text output puts before each
        // line feed: "waiting\r" matches "waiting". A line that does not match is forgotten before
        // the next begins, and text without a line feed at its end is not compared.
        if (c != '\n')
            seen += c;
        else if (juce::String (seen).trim() == line)
            return true;
        else
            seen.clear();
    }
    return false;
}

/** The key below HKEY_CURRENT_USER, deleted with everything in it when the test ends. */
struct ScratchKey
{
    // This makes a name only; the key comes into being with the first value written below it. When
    // nothing was written, the deletion finds no key and its result is ignored.
    juce::String path = "Software\\Tazu\\" + uniqueName ("WelkoTest");
    ~ScratchKey() { RegDeleteTreeW (HKEY_CURRENT_USER, path.toWideCharPointer()); }
};

/** Sets an environment variable for this process until the object goes. */
struct ScopedEnvironment
{
    juce::String name;
    juce::String before;
    bool had = false;

    // A null value removes the variable for the object's lifetime, while a pointer to a string
    // sets it. The former value is read first, so that the destructor can put it back.
    ScopedEnvironment (const juce::String& n, const juce::String* value) : name (n)
    {
        // Windows limits a variable to 32767 characters, so with the terminator the longest one
        // fits.
        wchar_t buffer[32768];
        had = GetEnvironmentVariableW (name.toWideCharPointer(), buffer, 32768) > 0;
        before = had ? juce::String (buffer) : juce::String();
        SetEnvironmentVariableW (name.toWideCharPointer(), value != nullptr ? value->toWideCharPointer() : nullptr);
    }
    // A null pointer removes the variable again when none was there before. Objects in one scope
    // go in reverse order, so two for the same name would still end at the first value.
    ~ScopedEnvironment() { SetEnvironmentVariableW (name.toWideCharPointer(), had ? before.toWideCharPointer() : nullptr); }
};

/** The shell's known folders instead of the test sandbox, until the object goes. */
struct RealKnownFolders
{
    RealKnownFolders() { Tazu::KnownFolders::setSandboxForTesting ({}); }
    // The tests of this process share the setting, so the sandbox has to be back before the next
    // one runs.
    ~RealKnownFolders() { Tazu::KnownFolders::setSandboxForTesting (TazuTest::sandboxHome()); }
};

// Returns the raw bytes of the SID, which can be compared with those in an access list. The result
// is empty when the token cannot be opened or read.
std::vector<unsigned char> currentUserSid()
{
    std::vector<unsigned char> sid;
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return sid;
    DWORD size = 0;
    // This first call has no buffer and is expected to fail; it is made for the size it reports.
    GetTokenInformation (token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user (size);
    if (GetTokenInformation (token, TokenUser, user.data(), size, &size))
    {
        // The SID pointer leads into the user buffer, so the bytes are copied before that buffer
        // goes.
        auto* s = reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid;
        sid.assign ((unsigned char*) s, (unsigned char*) s + GetLengthSid (s));
    }
    CloseHandle (token);
    return sid;
}

/** The access list of the path: its entries' SIDs and masks, and whether it is protected. */
struct AccessList
{
    bool read = false, isProtected = false;
    std::vector<std::pair<std::vector<unsigned char>, DWORD>> allowed;
};

// Copies what the tests compare out of the system's structures. When the list cannot be fetched,
// read stays false and allowed stays empty, so callers have to look at read first.
AccessList accessListOf (const juce::File& path)
{
    AccessList result;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    auto name = std::wstring (path.getFullPathName().toWideCharPointer());
    if (GetNamedSecurityInfoW (name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
        return result;
    // A descriptor without a list leaves read false too; Windows takes such a null list as access
    // for everybody, which must not pass for a list with no entries.
    result.read = acl != nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl (descriptor, &control, &revision);
    // The protected flag means that entries of the parent folder are not inherited.
    result.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i)
    {
        void* ace = nullptr;
        // Entries that deny access and other kinds are left out, so the size of allowed counts the
        // granting entries.
        if (GetAce (acl, i, &ace) && static_cast<ACE_HEADER*> (ace)->AceType == ACCESS_ALLOWED_ACE_TYPE)
        {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*> (ace);
            // SidStart is just the first part of the SID, which runs on behind the structure;
            // GetLengthSid tells how far to copy.
            auto* sid = (unsigned char*) &allowed->SidStart;
            result.allowed.push_back ({ std::vector<unsigned char> (sid, sid + GetLengthSid ((PSID) sid)), allowed->Mask });
        }
    }
    // The list lies inside the descriptor, so this one call frees both, and it has to come after
    // the loop.
    LocalFree (descriptor);
    return result;
}

/** Gives the user alone read and list rights on the path (no writing). */
bool grantReadOnlyAccess (const juce::File& path)
{
    auto sid = currentUserSid();
    EXPLICIT_ACCESSW entry {};
    entry.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
    // With SET_ACCESS and no old list passed to SetEntriesInAclW, the new list consists of this
    // single entry.
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    // With the SID form, the name field carries a pointer to the SID bytes, so the vector has to
    // live until the list has been built.
    entry.Trustee.ptstrName = (LPWSTR) sid.data();
    PACL acl = nullptr;
    if (SetEntriesInAclW (1, &entry, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    auto name = std::wstring (path.getFullPathName().toWideCharPointer());
    // The protected flag keeps the parent's entries out. Without it, an inherited entry could hand
    // the right to write back to the user.
    const auto status = SetNamedSecurityInfoW (name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree (acl);
    return status == ERROR_SUCCESS;
}

/** Whether the file system below the folder keeps the access lists set on its files (under
    Wine only where it can store them in extended attributes). */
bool keepsAccessLists (const juce::File& folder)
{
    // Sets a list on a fresh folder and reads it back, as a file system may accept the call and
    // keep nothing. A folder that cannot be made or given a list counts as not keeping them.
    const auto probe = folder.getNonexistentChildFile ("acl-probe", {});
    if (! probe.createDirectory() || ! grantReadOnlyAccess (probe))
        return false;
    const auto list = accessListOf (probe);
    // One granting entry without the write bit is what grantReadOnlyAccess asked for; a different
    // answer is taken as the file system's own.
    const bool kept = list.read && list.allowed.size() == 1 && (list.allowed[0].second & FILE_WRITE_DATA) == 0;
    probe.deleteRecursively();
    return kept;
}
} // namespace

//==============================================================================
TEST (WindowsRegistry, StringsRoundTripInTheCurrentUsersHive)
{
    ScratchKey key;
    // "\xc3\x9c" ends its literal: "\x9cb" would be read as one (out of range) escape.
    const juce::String text (juce::CharPointer_UTF8 ("D:\\Inhalte\\\xc3\x9c"
                                                     "bung \xe2\x9c\x93 (1)"));

    // Neither the key nor the value exists yet, and that is reported as no value and not as an
    // empty string.
    EXPECT_FALSE (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path, "ContentPath").has_value());
    ASSERT_TRUE (Tazu::Registry::writeString (Tazu::Registry::Hive::currentUser, key.path, "ContentPath", text));
    EXPECT_EQ (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path, "ContentPath"), std::optional<juce::String> (text));
    // Windows compares the names of keys and values without regard to case, so the other spelling
    // finds the same value.
    EXPECT_EQ (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path.toUpperCase(), "contentpath"), std::optional<juce::String> (text));
    EXPECT_FALSE (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path, "Other").has_value());

    // What the system stored: REG_SZ, terminator counted.
    DWORD type = 0, size = 0;
    // Without a buffer the call reports just the type and the size in bytes.
    ASSERT_EQ (RegGetValueW (HKEY_CURRENT_USER, key.path.toWideCharPointer(), L"ContentPath", RRF_RT_ANY, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ (type, (DWORD) REG_SZ);
    // The text has 22 UTF-16 units, as the umlaut and the check mark take one each, so with the
    // terminator 23 * 2 = 46 bytes are expected.
    EXPECT_EQ (size, (DWORD) ((wcslen (text.toWideCharPointer()) + 1) * sizeof (wchar_t)));

    // A value of another type is not a string.
    const DWORD number = 7;
    ASSERT_EQ (RegSetKeyValueW (HKEY_CURRENT_USER, key.path.toWideCharPointer(), L"Number", REG_DWORD, &number, sizeof (number)), ERROR_SUCCESS);
    EXPECT_FALSE (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path, "Number").has_value());

    // A string stored without its terminator still reads whole.
    const wchar_t bare[] = { L'a', L'b', L'c' };
    // The size is 6 bytes, three letters and no terminator. The registry stores what it is given,
    // so the reader may not count on a null at the end.
    ASSERT_EQ (RegSetKeyValueW (HKEY_CURRENT_USER, key.path.toWideCharPointer(), L"Bare", REG_SZ, bare, sizeof (bare)), ERROR_SUCCESS);
    EXPECT_EQ (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, key.path, "Bare"), std::optional<juce::String> ("abc"));
}

TEST (WindowsRegistry, ProbesKeepTheirDefaultAndLimit)
{
    ScratchKey key;
    // The probes take the last part of the key separately, so Software\Tazu\WelkoTest-... is
    // passed as "Tazu" and "WelkoTest-...". The ScratchKey then cleans up what they write.
    const auto second = key.path.fromLastOccurrenceOf ("\\", false, false);

    EXPECT_EQ (readRegistryString ("Tazu", second.toStdString(), "ContentPath", "fallback"), "fallback");
    ASSERT_TRUE (writeRegistryString ("Tazu", second.toStdString(), "ContentPath", "C:\\Content"));
    EXPECT_EQ (readRegistryString ("Tazu", second.toStdString(), "ContentPath", "fallback"), "C:\\Content");

    // Longer than the 259 characters the value buffer holds: the default.
    ASSERT_TRUE (writeRegistryString ("Tazu", second.toStdString(), "ContentPath", std::string (300, 'x')));
    // The 300 characters were written without an error; the limit belongs to the reading side,
    // which gives the default and not a shortened text.
    EXPECT_EQ (readRegistryString ("Tazu", second.toStdString(), "ContentPath", "fallback"), "fallback");
}

TEST (WindowsRegistry, PluginFolderUnderTheMachineHive)
{
    // This value belongs to the machine and not to the test, so it is remembered here and put back
    // at the end.
    const auto before = Tazu::Registry::readString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath");
    const auto value = "C:\\" + uniqueName ("VstPlugins");
    // A process without administrator rights usually fails here. It skips, with nothing changed
    // and so nothing to restore.
    if (! Tazu::Registry::writeString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath", value))
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE\\Software\\VST is not writable for this process (administrator: "
                     << Tazu::isProcessAdministrator() << ")";

    // These are EXPECT checks on purpose of the clean-up: an ASSERT would return at once and leave
    // the test's value in the machine's hive.
    EXPECT_EQ (Tazu::Registry::readString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath"), std::optional<juce::String> (value));
    // The same key is not in the user's hive.
    EXPECT_NE (Tazu::Registry::readString (Tazu::Registry::Hive::currentUser, "Software\\VST", "VSTPluginsPath"), std::optional<juce::String> (value));

    // With no value before, the test's value is deleted; the key itself may stay.
    if (before.has_value())
        Tazu::Registry::writeString (Tazu::Registry::Hive::localMachine, "Software\\VST", "VSTPluginsPath", *before);
    else
        RegDeleteKeyValueW (HKEY_LOCAL_MACHINE, L"Software\\VST", L"VSTPluginsPath");
}

//==============================================================================
TEST (WindowsEvents, APulseWakesAWaiterInAnotherProcess)
{
    const auto name = uniqueName ("com.tazu.test.pulse");

    juce::ChildProcess listener, bystander;
    ASSERT_TRUE (listener.start (juce::StringArray { helper.getFullPathName(), "event-wait", name, "20000" }));
    // The bystander waits on another name for a short time, to show that the event wakes waiters
    // of its own name and no others.
    ASSERT_TRUE (bystander.start (juce::StringArray { helper.getFullPathName(), "event-wait", name + ".other", "1500" }));
    // The helper prints this once its waiter is valid. Setting the event sooner could test an
    // event that the other process has not opened yet.
    ASSERT_TRUE (waitForLine (listener, "waiting"));
    ASSERT_TRUE (waitForLine (bystander, "waiting"));

    Tazu::NamedEvent event (name);
    ASSERT_TRUE (event.isValid());
    ASSERT_TRUE (event.set());
    EXPECT_TRUE (event.isSet());

    ASSERT_TRUE (listener.waitForProcessToFinish (20000));
    EXPECT_EQ (listener.getExitCode(), 0u); // woken by the event
    ASSERT_TRUE (bystander.waitForProcessToFinish (20000));
    EXPECT_EQ (bystander.getExitCode(), 2u); // another name: timed out

    // The event stays set after it has woken the listener; it takes this reset by its setter to
    // clear it.
    event.reset();
    EXPECT_FALSE (event.isSet());
}

TEST (WindowsEvents, AnEventHeldByAnotherProcessIsSetUntilItResets)
{
    const auto name = uniqueName ("com.tazu.test.held");
    Tazu::NamedEvent probe (name);
    // Opening an event by name does not set it. The probe is opened before the holder starts, so
    // the same object sees the change.
    ASSERT_FALSE (probe.isSet());

    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { helper.getFullPathName(), "event-hold", name }));
    ASSERT_TRUE (waitForLine (holder, "set"));
    EXPECT_TRUE (probe.isSet());

    // The event was set before this waiter existed, and the waiter still finds it, since it looks
    // at a state and not at a passing signal.
    Tazu::NamedEventWaiter waiter (name);
    EXPECT_EQ (waiter.waitForEventOrStop (5000), Tazu::NamedEventWaiter::Result::set);

    // The probe did not set it, so its reset leaves the holder's event alone.
    probe.reset();
    EXPECT_TRUE (probe.isSet());

    // The holder waits up to 20 seconds for this second event, then ends with 0. Its output was
    // read up to "set", so it is known to have got as far as the wait.
    Tazu::NamedEvent release (name + ".release");
    ASSERT_TRUE (release.set());
    ASSERT_TRUE (holder.waitForProcessToFinish (20000));
    EXPECT_EQ (holder.getExitCode(), 0u);
    EXPECT_FALSE (probe.isSet()); // the holder reset it as it went
}

TEST (WindowsEvents, AHoldOutlivesItsSenderAndEndsOnItsOwn)
{
    const auto name = uniqueName ("com.tazu.test.kept");
    juce::ChildProcess sender;
    // The helper sets the event, passes it on for 8 seconds and ends with 0 when a holder took it,
    // or 4 when none did. The time has to outlast the checks that follow the helper's end.
    ASSERT_TRUE (sender.start (juce::StringArray { helper.getFullPathName(), "event-keep", name, "8000" }));
    ASSERT_TRUE (sender.waitForProcessToFinish (20000));
    ASSERT_EQ (sender.getExitCode(), 0u) << "no holder took the event over";

    // The sender is gone (its end was not held up), its pulse is not.
    Tazu::NamedEvent probe (name);
    EXPECT_TRUE (probe.isSet());
    Tazu::NamedEventWaiter waiter (name);
    // A time-out of 0 looks at the state once without waiting.
    EXPECT_EQ (waiter.waitForEventOrStop (0), Tazu::NamedEventWaiter::Result::set);

    // The holder resets it when the hold is over, and nothing else of ours did.
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    // The limit of 30 seconds leaves ample room above the hold of 8. Nobody stops this waiter, so
    // waitForStop serves as a pause of 20 ms between two looks.
    while (probe.isSet() && juce::Time::getMillisecondCounter() < end)
        waiter.waitForStop (20); // the next look at the event
    EXPECT_FALSE (probe.isSet()) << "the holder never reset the event";
}

TEST (WindowsEvents, AWaiterStopsOrTimesOut)
{
    Tazu::NamedEventWaiter waiter (uniqueName ("com.tazu.test.quiet"));
    ASSERT_TRUE (waiter.isValid());
    EXPECT_EQ (waiter.waitForEventOrStop (50), Tazu::NamedEventWaiter::Result::timedOut);

    // The stop may come before or after the wait below has begun. Both orders work because the
    // signal is kept until a wait takes it, as the last two lines of the test show.
    std::thread stopper ([&waiter]
                         { waiter.stop(); });
    EXPECT_EQ (waiter.waitForEventOrStop (20000), Tazu::NamedEventWaiter::Result::stopped);
    stopper.join();
    // The stop signal reset itself when the wait returned on it.
    EXPECT_FALSE (waiter.waitForStop (0));
    waiter.stop();
    // A stop given while nobody waits is not lost; the next wait returns on it at once.
    EXPECT_TRUE (waiter.waitForStop (0));
}

//==============================================================================
TEST (WindowsKnownFolders, TheShellsFoldersAndVariables)
{
    // The other tests see a sandbox, so the real folders are switched on for this test and off
    // again when it ends, also after a failed assertion.
    const RealKnownFolders real;
    using K = Tazu::KnownFolders;

    const auto home = K::home();
    ASSERT_TRUE (home.isDirectory()) << home.getFullPathName();
    EXPECT_TRUE (K::userApplicationData().getFullPathName().endsWithIgnoreCase ("\\AppData\\Roaming")) << K::userApplicationData().getFullPathName();
    EXPECT_TRUE (K::userApplicationData().isAChildOf (home));
    EXPECT_TRUE (K::commonApplicationData().getFullPathName().endsWithIgnoreCase ("\\ProgramData")) << K::commonApplicationData().getFullPathName();
    // Data shared by the users of the machine must not lie inside one user's home.
    EXPECT_FALSE (K::commonApplicationData().isAChildOf (home));
    EXPECT_TRUE (K::commonDocuments().getFullPathName().endsWithIgnoreCase ("\\Public\\Documents")) << K::commonDocuments().getFullPathName();
    EXPECT_TRUE (K::desktop().getFullPathName().endsWithIgnoreCase ("\\Desktop"));
    EXPECT_TRUE (K::desktop().isAChildOf (home));

    EXPECT_EQ (K::applicationDataFolder(), K::userApplicationData().getChildFile ("Tazu").getChildFile ("dorvo"));
    EXPECT_EQ (K::makerAppDataFolder(), K::commonApplicationData().getChildFile ("Tazu"));
    EXPECT_FALSE (K::applicationDataFolder().isAChildOf (K::makerAppDataFolder()));
    EXPECT_EQ (K::makerDocumentsFolder(), K::commonDocuments().getChildFile ("Tazu"));

    // The temporary folder is the one the system names, and writable.
    wchar_t temp[MAX_PATH + 1] {};
    // The system returns this path with a backslash at its end, which is taken off below before
    // the two are compared.
    GetTempPathW (MAX_PATH + 1, temp);
    EXPECT_EQ (K::temporaryFolder(), juce::File (juce::String (temp).trimCharactersAtEnd ("\\")));
    EXPECT_TRUE (K::temporaryFolder().getNonexistentChildFile ("probe", ".txt").replaceWithText ("x"));

    // The Program Files variables come first; without them the shell's folders.
    const juce::String elsewhere ("D:\\Apps");
    {
        const ScopedEnvironment set ("ProgramFiles", &elsewhere);
        const ScopedEnvironment setCommon ("CommonProgramFiles", &elsewhere);
        // The folder need not exist: the variable is taken as it stands, and D:\Apps is not made
        // anywhere here.
        EXPECT_EQ (K::programFiles(), juce::File (elsewhere));
        EXPECT_EQ (K::commonProgramFiles(), juce::File (elsewhere));
    }
    {
        // These objects live to the closing brace, so the variables are missing just for the two
        // checks and are restored behind them.
        const ScopedEnvironment unset ("ProgramFiles", nullptr);
        const ScopedEnvironment unsetCommon ("CommonProgramFiles(x86)", nullptr);
        EXPECT_TRUE (K::programFiles().getFullPathName().endsWithIgnoreCase ("\\Program Files")) << K::programFiles().getFullPathName();
        EXPECT_TRUE (K::commonProgramFilesX86().getFullPathName().endsWithIgnoreCase ("\\Program Files (x86)\\Common Files"))
            << K::commonProgramFilesX86().getFullPathName();
    }
}

//==============================================================================
TEST (WindowsAccess, RightsOfFoldersAndFiles)
{
    const TazuTest::TempFolder temp;
    EXPECT_EQ (getAccessRights (temp.get()), accessAll);
    EXPECT_TRUE (canWriteToFolder (temp.get()));
    EXPECT_EQ (temp.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); // the probe cleaned up

    // A missing path gives 0, without even the bit for existing.
    EXPECT_EQ (getAccessRights (temp / "missing"), 0);

    const auto file = temp / "read-only.txt";
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_EQ (getAccessRights (file), accessAll);
    ASSERT_TRUE (SetFileAttributesW (file.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_READONLY));
    // The read-only attribute takes away the right to write and leaves the other three bits in
    // place.
    EXPECT_EQ (getAccessRights (file), accessExists | accessRead | accessExecute);
    EXPECT_FALSE (canWriteToFolder (file)); // not a folder
    // Windows does not delete a file that has the read-only attribute, so the attribute goes once
    // it has been tested.
    SetFileAttributesW (file.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
}

TEST (WindowsAccess, AnAccessListWithoutWritingTakesTheWriteRight)
{
    const TazuTest::TempFolder temp;
    const auto folder = temp / "listed";
    ASSERT_TRUE (folder.createDirectory());
    // Setting the list has to work on each file system; whether it was kept is asked afterwards,
    // and the test skips where it was not.
    ASSERT_TRUE (grantReadOnlyAccess (folder));

    if (! keepsAccessLists (temp.get()))
        GTEST_SKIP() << "the file system here does not keep the access lists set on its files";

    // The list grants reading and executing, so just the bit for writing is missing. Here the
    // access list decides and not a file attribute, as in the test above.
    EXPECT_EQ (getAccessRights (folder), accessExists | accessRead | accessExecute);
    EXPECT_FALSE (canWriteToFolder (folder));
}

TEST (WindowsAccess, PrivateFilesAreForTheUserAlone)
{
    const TazuTest::TempFolder temp;
    const auto folder = temp / "private";
    // Making the folder is checked before the skip, so it is tested even where access lists are
    // not kept.
    ASSERT_TRUE (Tazu::PrivateFiles::createFolder (folder));
    if (! keepsAccessLists (temp.get()))
        GTEST_SKIP() << "the file system here does not keep the access lists set on its files";
    const auto file = folder.getChildFile ("account.json");
    ASSERT_TRUE (Tazu::PrivateFiles::createFile (file));
    EXPECT_TRUE (file.existsAsFile());

    const auto user = currentUserSid();
    // The file needs a protected list of its own: one that relied on the folder's would fail the
    // check of the flag.
    for (const auto& path : { folder, file })
    {
        const auto list = accessListOf (path);
        ASSERT_TRUE (list.read) << path.getFullPathName();
        EXPECT_TRUE (list.isProtected) << path.getFullPathName(); // nothing inherited from above
        ASSERT_EQ (list.allowed.size(), 1u) << path.getFullPathName();
        // The SIDs are compared byte by byte, so the one entry has to name this user and not a
        // group the user belongs to.
        EXPECT_EQ (list.allowed[0].first, user);
    }
    EXPECT_EQ (getAccessRights (file), accessAll); // and the user keeps every right
}

//==============================================================================
TEST (WindowsProcesses, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    const TazuTest::TempFolder temp;
    const auto out = temp / "args.txt";
    // Each argument tries one rule of Windows quoting. A blank needs quotes around the argument, a
    // backslash before the closing quote has to be doubled, a quote inside has to be escaped, and
    // an empty argument must arrive as one and not vanish. The last one holds letters that the
    // ANSI code page may lack.
    const juce::StringArray awkward { "plain", "with space", "quote\"inside", "trailing\\", "back\\\\slash \"both\"", "", "tab\there", juce::String (juce::CharPointer_UTF8 ("\xc3\xbc\xe2\x9c\x93")) };

    // The helper takes these three arguments for itself and writes the ones behind them to the
    // file. It exits with 37 when that worked; its own errors are 3 and 5, so they cannot be
    // mistaken for it.
    juce::StringArray argv { helper.getFullPathName(), "args-to", out.getFullPathName(), "37" };
    argv.addArray (awkward);
    const auto outcome = Tazu::ProcessRunner::run (argv);
    ASSERT_TRUE (outcome.started) << outcome.error;
    EXPECT_TRUE (outcome.exited);
    EXPECT_EQ (outcome.exitCode, 37);
    // The file has one argument on each line. That is unambiguous because none of them contains a
    // line break, and the empty one shows as a blank line.
    EXPECT_EQ (juce::StringArray::fromLines (out.loadFileAsString()), awkward);

    // A program that cannot be started is told apart from one that ran and failed: started is
    // false and error says why.
    const auto missing = Tazu::ProcessRunner::run ({ (temp / "none.exe").getFullPathName() });
    EXPECT_FALSE (missing.started);
    EXPECT_TRUE (missing.error.isNotEmpty());
}

//==============================================================================
TEST (WindowsElevation, ScriptsRunThroughCmdFromAFreshBatchFile)
{
    const auto folder = Tazu::KnownFolders::temporaryFolder();
    const auto taken = folder.getChildFile ("elevated_session.bat");
    // The usual name of the batch file is occupied, so the runner has to pick another one and
    // leave this file untouched. Overwriting it, or running what is in it, would show below.
    ASSERT_TRUE (taken.replaceWithText ("someone else's"));
    const auto marker = folder.getChildFile (uniqueName ("ran") + ".txt");

    const juce::String script ("@echo off\r\necho done> \"" + marker.getFullPathName() + "\"\r\nexit /b 7\r\n");
    // The 7 is the batch's own exit code, passed through unchanged. The marker shows that the
    // lines before it ran as well.
    EXPECT_EQ (Tazu::ScriptRunner::run (juce::MemoryBlock (script.toRawUTF8(), script.getNumBytesAsUTF8())), 7);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_EQ (taken.loadFileAsString(), "someone else's"); // another name was used
    EXPECT_FALSE (folder.getChildFile ("elevated_session2.bat").exists()); // and removed after the run
    // This is the shared temporary folder and not one of the test's own, so both files have to be
    // removed by hand.
    taken.deleteFile();
    marker.deleteFile();
}

TEST (WindowsElevation, TheRunAsLaunchServesTheSessionOverItsPipe)
{
    const TazuTest::TempFolder temp;
    ElevatedSession::Options options;
    // A launch with "runas" can take long before the other side greets, so the session is given 30
    // seconds.
    options.greetingTimeoutMs = 30000;
    ElevatedSession session (Tazu::ElevationLauncher::createDefault(), helper, temp.get(), options);

    const auto started = session.start();
    // The start result 3 is treated as a launch that this system cannot do, which skips the test.
    // Another result that is not 0 is a failure.
    if (started == 3)
        GTEST_SKIP() << "ShellExecuteExW with the verb \"runas\" cannot start a program here";
    ASSERT_EQ (started, 0);
    EXPECT_TRUE (session.isConnected());

    const auto marker = temp / "elevated.txt";
    // The session reports a failed batch as 1, whatever code it ended with: the 5 does not come
    // through. ScriptRunner on its own gives the code itself, as the test above shows.
    EXPECT_EQ (session.run ("@echo off\r\nexit /b 5\r\n"), 1);
    // A failed batch must not end the session, so a second one follows and has to succeed over the
    // same connection.
    EXPECT_EQ (session.run ("@echo off\r\necho yes> \"" + marker.getFullPathName() + "\"\r\nexit /b 0\r\n"), 0);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_TRUE (session.isConnected()); // both ran in the one instance

    session.stop();
    EXPECT_FALSE (session.isConnected());
}

TEST (WindowsElevation, ThePipeIsLocalAndNoticesTheOtherSideLeaving)
{
    const auto name = "elevated_session_" + juce::Uuid().toString();
    auto server = Tazu::SessionPipe::create ({}, name);
    ASSERT_NE (server, nullptr);
    EXPECT_EQ (server->getPath(), "\\\\.\\pipe\\" + name);
    // A second pipe under a name in use is refused, so there cannot be two servers that share the
    // clients of one name.
    EXPECT_EQ (Tazu::SessionPipe::create ({}, name), nullptr); // one instance only

    juce::String error;
    EXPECT_EQ (Tazu::SessionPipe::connect ("C:\\pipe\\" + name, 0, error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (Tazu::SessionPipe::connect (server->getPath() + "-none", 0, error), nullptr);

    char buffer[64];
    // The result of read has three meanings in this test: a positive number of bytes, 0 when the
    // time ran out, and -1 when the other side has gone.
    EXPECT_EQ (server->read (buffer, sizeof (buffer), 50), 0); // nobody there yet: a time-out

    auto client = Tazu::SessionPipe::connect (server->getPath(), 0, error);
    ASSERT_NE (client, nullptr) << error;
    ASSERT_TRUE (client->writeAll ("HELLO x\n", 8, 5000));
    ASSERT_EQ (server->read (buffer, sizeof (buffer), 5000), 8);
    // The buffer is not terminated, so the length of 8 has to be passed along.
    EXPECT_EQ (juce::String (buffer, 8), "HELLO x\n");
    ASSERT_TRUE (server->writeAll ("RUN y\n", 6, 5000));
    ASSERT_EQ (client->read (buffer, sizeof (buffer), 5000), 6);
    // The message was read whole, so a further read finds nothing and times out while the
    // connection stays open.
    EXPECT_EQ (client->read (buffer, sizeof (buffer), 50), 0);

    client->close();
    // The wait may be long, but the closed pipe ends it with -1, which a caller can tell from the
    // 0 of a quiet partner.
    EXPECT_EQ (server->read (buffer, sizeof (buffer), 5000), -1);
    EXPECT_FALSE (server->writeAll ("EXIT\n", 5, 1000));
}

//==============================================================================
TEST (WindowsCrashDumps, ACrashLeavesAMinidump)
{
    const TazuTest::TempFolder temp;
    const auto dump = temp / "crash.dmp";

    juce::ChildProcess crasher;
    ASSERT_TRUE (crasher.start (juce::StringArray { helper.getFullPathName(), "crash", dump.getFullPathName() }));
    ASSERT_TRUE (crasher.waitForProcessToFinish (60000));
    // The helper also ends with 3 when it cannot prepare the dump, so this check alone does not
    // prove a crash; the content of the file does.
    EXPECT_NE (crasher.getExitCode(), 0u);

    juce::MemoryBlock data;
    ASSERT_TRUE (dump.loadFileAsData (data)) << "no dump written";
    // The header of a minidump is 32 bytes long, and the fields read below lie inside it.
    ASSERT_GE (data.getSize(), 32u);
    EXPECT_EQ (juce::String (static_cast<const char*> (data.getData()), 4), "MDMP");
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    // The header holds the number of streams at offset 8 and the file offset of their directory at
    // 12.
    const auto streams = juce::ByteOrder::littleEndianInt (bytes + 8);
    EXPECT_GT (streams, 0u);

    // The exception stream (type 6) is there and names an access violation.
    const auto directory = juce::ByteOrder::littleEndianInt (bytes + 12);
    bool sawException = false;
    // A directory entry has 12 bytes: type, size and file offset. The condition asks for the whole
    // entry to lie in the file; with the directory at 32, the first entry needs 44 bytes.
    for (juce::uint32 i = 0; i < streams && directory + 12 * (i + 1) <= data.getSize(); ++i)
    {
        const auto* entry = bytes + directory + 12 * i;
        if (juce::ByteOrder::littleEndianInt (entry) != 6)
            continue;
        // The third field of the entry leads to the stream itself.
        const auto offset = juce::ByteOrder::littleEndianInt (entry + 8);
        ASSERT_LE (offset + 12, data.getSize());
        // The exception code follows the thread id and a filler of 4 bytes each, hence the offset
        // of 8. The helper writes through a null pointer, which raises this code.
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + offset + 8), 0xC0000005u);
        sawException = true;
    }
    EXPECT_TRUE (sawException);
}

//==============================================================================
TEST (WindowsFileVersions, TheVersionResourceOfAPeFile)
{
    const juce::File versioned (TAZU_VERSIONED_SAMPLE), plain (TAZU_UNVERSIONED_SAMPLE);
    EXPECT_EQ (getFileVersionString (versioned), "3.1.8");
    const auto fixed = Tazu::FixedFileVersion::read (versioned);
    ASSERT_TRUE (fixed.found);
    // Each 32-bit half packs two 16-bit parts, the higher one first: 3 and 1 here, 8 and 42 in the
    // other half.
    EXPECT_EQ (fixed.fileVersionMS, (3u << 16) | 1u);
    EXPECT_EQ (fixed.fileVersionLS, (8u << 16) | 42u);

    // A program without the resource gives an empty text and found is false, so it cannot be
    // confused with version 0.0.0.
    EXPECT_EQ (getFileVersionString (plain), "");
    EXPECT_FALSE (Tazu::FixedFileVersion::read (plain).found);

    const TazuTest::TempFolder temp;
    ASSERT_TRUE ((temp / "text.dll").replaceWithText ("not a program"));
    EXPECT_EQ (getFileVersionString (temp / "text.dll"), "");
    // A folder is treated like a file without a version and raises no error.
    EXPECT_EQ (getFileVersionString (temp.get()), "");
}

// The fake installers' plug-ins are read the way real ones are: by the system's own
// version calls, whatever the plug-in format's file name ends in.
TEST (WindowsFileVersions, FakePluginFilesCarryTheirVersionAsAResource)
{
    const struct
    {
        const char *file, *format, *version;
        juce::uint32 ms, ls;
        const char* shown;
    } cases[] = {
        { "Welko.dll", "vst2", "2.1.0", (2u << 16) | 1u, 0u, "2.1.0" },
        { "Welko.vst3", "vst3", "1.7.0", (1u << 16) | 7u, 0u, "1.7.0" },
        { "Welko.aaxplugin", "aax", "10.20.30.40", (10u << 16) | 20u, (30u << 16) | 40u, "10.20.30" },
        { "Welko.clap", "clap", "65535.65535.65535.65535", 0xFFFFFFFFu, 0xFFFFFFFFu, "65535.65535.65535" },
        { "Other.dll", "vst2", "0.0.1", 0u, 1u << 16, "0.0.1" },
    };
    const TazuTest::TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        const auto file = temp / c.file;
        // The name without its ending goes into the file's description, which is compared at the
        // end of the loop.
        const auto bytes = TazuService::PluginFiles::makePluginFile (file.getFileNameWithoutExtension().toStdString(), c.format, c.version);
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        const auto fixed = Tazu::FixedFileVersion::read (file);
        ASSERT_TRUE (fixed.found);
        EXPECT_EQ (fixed.fileVersionMS, c.ms);
        EXPECT_EQ (fixed.fileVersionLS, c.ls);
        EXPECT_EQ (getFileVersionString (file), c.shown);
        // The service's own reader works on the bytes in memory and has to agree with what the
        // system reads from the file.
        EXPECT_EQ (TazuService::PluginFiles::readVersion (bytes), c.shown);

        // The version texts too, as a file's properties show them.
        const auto path = file.getFullPathName();
        DWORD ignored = 0;
        // The size is 0 when the file has no version resource, so the block stays empty and the
        // next line stops the test.
        std::vector<unsigned char> block (GetFileVersionInfoSizeW (path.toWideCharPointer(), &ignored));
        ASSERT_FALSE (block.empty());
        ASSERT_TRUE (GetFileVersionInfoW (path.toWideCharPointer(), 0, (DWORD) block.size(), block.data()));
        // Looks up one text of the resource, in the table whose key names the language and code
        // page in hex. The value lies inside block and is copied into the string; "(none)" sets a
        // missing entry apart from an empty one.
        const auto text = [&] (const wchar_t* key)
        {
            void* value = nullptr;
            UINT length = 0;
            const auto found = VerQueryValueW (block.data(), (std::wstring (L"\\StringFileInfo\\040904b0\\") + key).c_str(), &value, &length);
            return found && value != nullptr ? juce::String (static_cast<const wchar_t*> (value)) : juce::String ("(none)");
        };
        EXPECT_EQ (text (L"FileVersion"), c.version);
        EXPECT_EQ (text (L"ProductVersion"), c.version);
        // For the first row this is "Welko (vst2)".
        EXPECT_EQ (text (L"FileDescription"), file.getFileNameWithoutExtension() + " (" + c.format + ")");
    }
}

// The program's crash dumps are known as its own by the version in their module list,
// which comes from the program's version resource.
TEST (WindowsFileVersions, TheProgramCarriesItsOwnVersion)
{
    EXPECT_EQ (getFileVersionString (juce::File (TAZU_PROGRAM_EXE)), TAZU_PROGRAM_VERSION);
}

//==============================================================================
TEST (WindowsSystem, VersionMachineAndTicks)
{
    const auto version = getOSVersionString();
    const auto parts = juce::StringArray::fromTokens (version, ".", {});
    // The checks below index into the parts, so a text of another shape has to stop the test here.
    ASSERT_EQ (parts.size(), 3) << version;
    EXPECT_GE (parts[0].getIntValue(), 6) << version; // Wine reports a Windows 7 to 11
    EXPECT_NE (version, "0.0.0");

    const auto machine = Tazu::SystemInfo::kernel().machine;
    EXPECT_TRUE (machine == "x86_64" || machine == "aarch64") << machine;
    // Both answers have to come from the same idea of the host, so neither may say ARM while the
    // other does not.
    EXPECT_EQ (isArm64Host(), machine == "aarch64");

    const auto before = getTickCount();
    EXPECT_GT (before, 0u);
    // The two calls may fall within the same tick, so equal values are allowed.
    EXPECT_GE (getTickCount(), before);

    const auto drives = getDrives();
    ASSERT_FALSE (drives.isEmpty());
    EXPECT_TRUE (drives[0].root.isRoot());
    EXPECT_TRUE (drives[0].label.isNotEmpty()); // "Local Disk" when the volume has none
    // The list may leave out roots that the count includes, but not the other way round.
    EXPECT_GE (countDriveRoots(), drives.size());
    // A failed query becomes 0 through value_or and so fails the check.
    EXPECT_GT (Tazu::Drives::freeBytes (Tazu::KnownFolders::temporaryFolder()).value_or (0), 0);
    // The folder a/b is not there; the space is still found, as is needed for a target that has
    // yet to be made.
    EXPECT_GT (Tazu::Drives::freeBytes (Tazu::KnownFolders::temporaryFolder().getChildFile ("a/b")).value_or (0), 0);
    EXPECT_TRUE (Tazu::Drives::areOnSameVolume (Tazu::KnownFolders::temporaryFolder(), Tazu::KnownFolders::temporaryFolder().getChildFile ("missing")));
}

//==============================================================================
TEST (WindowsLocks, TheNamedMutexAndTheInstanceLock)
{
    const auto name = uniqueName ("Tazu_Dorvo_Mutex_test");
    EXPECT_FALSE (Tazu::NamedMutex::exists (name));
    {
        const Tazu::NamedMutex mutex (name);
        ASSERT_TRUE (mutex.isValid());
        EXPECT_TRUE (Tazu::NamedMutex::exists (name));
        const Tazu::NamedMutex second (name); // never owned: a second holder is fine
        EXPECT_TRUE (second.isValid());
    }
    // Both holders went at the brace above. Windows removes a named mutex with its last handle, so
    // the name is free again.
    EXPECT_FALSE (Tazu::NamedMutex::exists (name));

    const auto lockName = uniqueName ("Tazu_Dorvo_test");
    Tazu::InstanceLock first (lockName);
    ASSERT_TRUE (first.enter (0));
    // The start value of -1 would show a thread that never stored its answer.
    std::atomic<int> other { -1 };
    // The second lock is tried from another thread, because Windows lets the thread that owns a
    // mutex enter it again, which would prove nothing.
    std::thread ([&]
                 {
                     Tazu::InstanceLock second (lockName);
                     other = second.enter (100) ? 1 : 0; })
        .join();
    EXPECT_EQ (other.load(), 0);

    // The owning thread gives the lock up while the object still lives, so the success below comes
    // from exit and not from the destructor.
    first.exit();
    std::thread ([&]
                 {
                     Tazu::InstanceLock second (lockName);
                     other = second.enter (0) ? 1 : 0; })
        .join();
    EXPECT_EQ (other.load(), 1);
}

//==============================================================================
TEST (WindowsDesktop, WindowCornersThroughTheWindowManager)
{
    ASSERT_TRUE (Tazu::WindowCorners::isAvailable()); // dwmapi.dll is there
    // A null window is refused with false, so a caller need not check for it first.
    EXPECT_FALSE (Tazu::WindowCorners::apply (nullptr, Tazu::WindowCorners::Preference::round));

    // STATIC is a class the system brings along, so no class has to be registered, and the window
    // is not shown.
    const auto window = CreateWindowExW (0, L"STATIC", L"corners", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE (window, nullptr);
    // The result is kept so that the window is destroyed before the test may leave through the
    // skip.
    const bool applied = Tazu::WindowCorners::apply (window, Tazu::WindowCorners::Preference::round);
    DestroyWindow (window);
    if (! applied)
        GTEST_SKIP() << "the window manager here refuses the corner preference (Windows 11 knows it)";
    SUCCEED();
}

TEST (WindowsDesktop, ToastsInTheNotificationArea)
{
    auto backend = Tazu::createDesktopToastBackend();
    if (! backend->isSupported())
        GTEST_SKIP() << "no taskbar (Shell_TrayWnd) in this session, so no notification area for toasts";

    ASSERT_TRUE (backend->initialise ("Tazu Dorvo", "Tazu.Tazu Dorvo.Tazu Dorvo.20260101"));
    const auto id = backend->show ("Download Complete", "Tazu Welko is ready.", nullptr);
    // Ids count from 1 upwards, which leaves 0 and below free to mean that nothing was shown.
    EXPECT_GE (id, 1);
    backend->hide (id);
    backend->clear();
}

TEST (WindowsDesktop, AConsoleBreakReachesTheQuitCallback)
{
    // Windows calls a console handler on a thread of its own, so the counter has to be atomic.
    std::atomic<int> calls { 0 };
    Tazu::QuitSignals signals ([&calls]
                               { ++calls; });
    // This has to be an ASSERT: without an active handler, the break below would end the test
    // process itself.
    ASSERT_TRUE (signals.isActive());
    // The group 0 addresses the processes that share this console, this one among them.
    if (! GenerateConsoleCtrlEvent (CTRL_BREAK_EVENT, 0))
        GTEST_SKIP() << "this process has no console to send a break to (error " << (int) GetLastError() << ")";
    // The wait runs the message loop, and the callback must have been called by the time it ends.
    EXPECT_TRUE (TazuTest::pumpUntil ([&calls]
                                      { return calls.load() == 1; }));
}
