/*
 * Drives the product manager without a network: catalogues and file lists are built as JSON text
 * and handed straight to the manager. A test loads a catalogue first, which also sets the library
 * folder, then gives a product its file list, puts files on the disk and verifies them. The same
 * file description can feed both the list and the disk, so a test makes a mismatch by changing one
 * of the two.
 */
#pragma once

#include "ManagerFixture.h"

#include <Crc32c.h>
#include <FileTimes.h>

/** One file of a hand-made file list. */
struct ListedFile
{
    juce::String name; // with its placeholder
    juce::String content;
    // Milliseconds since 1970; 0 leaves MTIME out of the list and the file's time on disk
    // untouched.
    juce::int64 mtimeMs = 0;
    juce::int64 size = -1; // -1: the content's size
};

/** A product manager holding a catalogue of the family "Welko" (key "welko") whose
    content folder lies on the fixture's drive D. */
class JobsTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        ASSERT_FALSE (HasFatalFailure());
    }

    /** Loads a catalogue of the Welko family from product objects. */
    void loadWelko (const juce::String& mainProducts, const juce::String& expProducts = {})
    {
        manager->handleCatalogueReply (R"({"families":["welko"],"familyNames":{"welko":"Welko"},"categories":{"welko":["main","exp"]},
               "data":{"welko":{"main":[)"
                                       + mainProducts + R"(],"exp":[)" + expProducts + "]}}}");
        library = juce::File (manager->getFamilyFolder ("welko"));
        ASSERT_TRUE (library.isDirectory()) << library.getFullPathName();
    }

    // The name goes in unescaped, and extra is raw JSON members without a leading comma.
    static juce::String product (int id, const juce::String& name, const juce::String& extra = {})
    {
        return "{\"PRODUCT_ID\":" + juce::String (id) + ",\"FAMILY\":\"welko\",\"DISPLAY_NAME\":\"" + name + "\""
               + (extra.isNotEmpty() ? "," + extra : juce::String()) + "}";
    }

    // Sizes of 100 and 250 give a total_length of 350, unless totalLength is 0 or more and
    // replaces the sum.
    static juce::String fileListJson (const std::vector<ListedFile>& files, juce::int64 totalLength = -1, const juce::String& urls = "{}")
    {
        juce::int64 total = 0;
        juce::StringArray entries;
        for (const auto& f : files)
        {
            const auto size = f.size >= 0 ? f.size : (juce::int64) f.content.getNumBytesAsUTF8();
            total += size;
            // The checksum covers the content's UTF-8 bytes even where the size was set by hand.
            const auto crc = crc32c (f.content.toRawUTF8(), (juce::uint32) f.content.getNumBytesAsUTF8());
            auto entry = "{\"NAME\":" + juce::JSON::toString (f.name) + ",\"SIZE\":" + juce::String (size)
                         + ",\"CRC32C\":" + juce::String (crc);
            if (f.mtimeMs != 0)
                entry << ",\"MTIME\":\"" << juce::Time (f.mtimeMs).toISO8601 (true) << "\"";
            entries.add (entry + "}");
        }
        return "{\"urls\":" + urls + ",\"files\":[" + entries.joinIntoString (",")
               + "],\"total_length\":" + juce::String (totalLength >= 0 ? totalLength : total) + "}";
    }

    void setList (int id, const std::vector<ListedFile>& files, juce::int64 totalLength = -1)
    {
        // A failed assertion returns from this helper alone; the calling test runs on.
        ASSERT_NE (manager->parseFileList (id, fileListJson (files, totalLength)), nullptr);
    }

    /** Writes the file as an installation would have it (content and listed time). */
    juce::File install (const ListedFile& f, juce::int64 mtimeOffsetMs = 0)
    {
        const auto file = manager->resolveListedPath (f.name);
        file.getParentDirectory().createDirectory();
        // No byte order mark and no change of line endings: the bytes on disk must be those
        // fileListJson hashed.
        file.replaceWithText (f.content, false, false, nullptr);
        // An offset of 2000 makes the file two seconds newer than its list entry says.
        if (f.mtimeMs != 0)
            FileTimes::setModified (file, f.mtimeMs + mtimeOffsetMs);
        return file;
    }

    product::VerifyResult verify (int id, bool deep, std::function<bool()> stop = {})
    {
        return manager->verifyFiles (manager->getProduct (id), deep, true, std::move (stop));
    }

    juce::File library;
};
