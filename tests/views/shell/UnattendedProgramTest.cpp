#include <Crc32c.h>
#include <ProgramDriver.h>
#include <ViewsFixture.h>

#include <gtest/gtest.h>

namespace
{
using ViewsTest::ProgramDriver;

/** The real program's "--install_all" against the local content service. */
class UnattendedProgram : public ViewsTest::ViewsFixture
{
protected:
    static constexpr const char* account = "welko-only@dorvo.example";
    static constexpr const char* password = "dorvo-welko";

    void SetUp() override
    {
        ViewsFixture::SetUp();
        for (const auto& family : service()->catalogue().families)
            program.setLibraryFolder (family.name, libraryOf (family.name));
    }

    juce::File libraryOf (const juce::String& family) const { return program.home().getChildFile ("Libraries").getChildFile (family); }

    TazuTest::TempFolder folder;
    ProgramDriver program { folder / "home" };

    /** Every file of every owned expansion, as the service lists it. */
    std::vector<TazuService::ListedFile> ownedExpansionFiles()
    {
        std::vector<TazuService::ListedFile> files;
        const auto& catalogue = service()->catalogue();
        const auto* user = catalogue.findUser (account);
        for (const auto& [id, product] : catalogue.products)
            if (product.category == "exp" && catalogue.owns (*user, id))
                for (auto& f : service()->fileList (id))
                    files.push_back (f);
        return files;
    }

    /** Where a listed "$family$/..." name lands: the family's library folder. */
    juce::File onDisk (const std::string& listedName)
    {
        const auto name = juce::String (listedName);
        const auto key = name.fromFirstOccurrenceOf ("$", false, false).upToFirstOccurrenceOf ("$", false, false);
        for (const auto& family : service()->catalogue().families)
            if (juce::String (family.name).equalsIgnoreCase (key))
                return libraryOf (family.name).getChildFile (name.fromFirstOccurrenceOf ("$/", false, false));
        return {};
    }

    /** Every text the program left behind: its output and every file of its home. */
    juce::String everythingWritten() const
    {
        juce::String all = program.output();
        for (const auto& f : program.home().findChildFiles (juce::File::findFiles, true))
            if (f.getSize() < 4 * 1024 * 1024)
                all << f.loadFileAsString();
        return all;
    }
};

TEST_F (UnattendedProgram, InstallsEveryOwnedExpansionWithThePasswordFromStandardInput)
{
    ASSERT_TRUE (program.start ({ "--install_all", "--username", account, "--password", "-" }, juce::String (password) + "\n"));
    ASSERT_TRUE (program.waitForExit (240000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 0) << program.logText();

    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Signing in as welko-only@dorvo.example from the command line")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: accepting the EULA")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: skipping Welko (installer)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: queued 2 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: finished")) << log;

    const auto files = ownedExpansionFiles();
    ASSERT_FALSE (files.empty());
    for (const auto& listed : files)
    {
        const auto file = onDisk (listed.name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        EXPECT_EQ ((juce::uint64) bytes.getSize(), listed.size) << listed.name;
        EXPECT_EQ (crc32c (bytes), listed.crc32c) << listed.name;
    }

    EXPECT_FALSE (program.installerLog().exists()) << "plug-ins with installers are skipped";

    EXPECT_FALSE (everythingWritten().contains (password));
}

TEST_F (UnattendedProgram, AWrongPasswordEndsWithOneAndNamesTheServicesReason)
{
    const juce::String wrong = "not-the-password-4711";
    ASSERT_TRUE (program.start ({ "--install_all", "--username", account }, std::nullopt, { { "TAZU_DORVO_PASSWORD", wrong } }));
    ASSERT_TRUE (program.waitForExit (60000)) << program.logText();
    EXPECT_EQ (program.exitCode(), 1);

    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Sign in failed: The password is not correct.")) << log;
    EXPECT_FALSE (log.contains ("Unattended install: queued"));
    EXPECT_FALSE (everythingWritten().contains (wrong));
}

TEST_F (UnattendedProgram, APasswordOnTheCommandLineStillWorksAndIsNeverLogged)
{
    service()->setLatestAppVersion ("3.2.0"); // offered, and skipped in this mode
    // Accounts already up to date: nothing to queue, the run ends at once with 0.
    ASSERT_TRUE (program.start ({ "--install_all", "--username", "\"" + juce::String (account) + "\"", "--password", password }));
    ASSERT_TRUE (program.waitForExit (240000));
    ASSERT_EQ (program.exitCode(), 0) << program.logText();

    ASSERT_TRUE (program.start ({ "--install_all", "--username", account, "--password", password }));
    ASSERT_TRUE (program.waitForExit (120000));
    EXPECT_EQ (program.exitCode(), 0);
    const auto log = program.logText();
    EXPECT_TRUE (log.contains ("Unattended install: skipping the update to version 3.2.0")) << log;
    EXPECT_FALSE (program.installerLog().exists());
    EXPECT_TRUE (log.contains ("Unattended install: queued 0 product(s)")) << log;
    EXPECT_TRUE (log.contains ("Unattended install: everything is already up to date")) << log;
    EXPECT_FALSE (everythingWritten().contains (password));
}
} // namespace
