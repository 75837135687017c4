#pragma once

#include <Crc32c.h>
#include <testing/TestService.h>

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

/** What an unattended install of an account should leave on disk, as the content service
    lists it: the tests of the program on Linux and of the Windows build under Wine. */
namespace TazuTest
{
/** The demo catalogue's account that owns the Welko family only, and its password. */
constexpr const char* welkoAccount = "welko-only@dorvo.example";
constexpr const char* welkoPassword = "dorvo-welko";

/** Every file of every expansion the account owns. */
inline std::vector<TazuService::ListedFile> ownedExpansionFiles (TazuService::ContentService& service, const char* account)
{
    std::vector<TazuService::ListedFile> files;
    const auto& catalogue = service.catalogue();
    const auto* user = catalogue.findUser (account);
    if (user == nullptr)
        return files;
    for (const auto& [id, product] : catalogue.products)
        if (product.category == "exp" && catalogue.owns (*user, id))
            for (auto& f : service.fileList (id))
                files.push_back (f);
    return files;
}

/** Where a listed "$family$/..." name lands: below libraryOf (the family's name); a
    default file for a family the catalogue does not have. */
inline juce::File listedFileOnDisk (const TazuService::Catalogue& catalogue,
                                    const std::string& listedName,
                                    const std::function<juce::File (const juce::String& family)>& libraryOf)
{
    const auto name = juce::String (listedName);
    const auto key = name.fromFirstOccurrenceOf ("$", false, false).upToFirstOccurrenceOf ("$", false, false);
    for (const auto& family : catalogue.families)
        if (juce::String (family.name).equalsIgnoreCase (key))
            return libraryOf (family.name).getChildFile (name.fromFirstOccurrenceOf ("$/", false, false));
    return {};
}

/** Every listed file is at its place on disk (onDisk) with its listed size and checksum;
    each one that is not is a test failure. */
inline void expectFilesAsListed (const std::vector<TazuService::ListedFile>& files, const std::function<juce::File (const std::string& listedName)>& onDisk)
{
    for (const auto& listed : files)
    {
        const auto file = onDisk (listed.name);
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
        {
            ADD_FAILURE() << "not on disk: " << file.getFullPathName();
            continue;
        }
        EXPECT_EQ ((juce::uint64) bytes.getSize(), listed.size) << listed.name;
        EXPECT_EQ (crc32c (bytes), listed.crc32c) << listed.name;
    }
}
} // namespace TazuTest
