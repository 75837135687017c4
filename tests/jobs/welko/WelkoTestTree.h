#pragma once

#include <FamilySettings.h>
#include <JsonFile.h>
#include <ProductInfo.h>
#include <TestEnvironment.h>
#include <platform/KnownFolders.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

/** Fixture trees for the migrations: every file holds a text of its own, so a file that
    went missing (rather than moving) is found by its content. */
namespace welkotest
{
/** A catalogue record with just what the migrations look at. */
inline product::Info productInfo (int id, const char* family, const char* version)
{
    product::Info info;
    info.id = id;
    info.family = family;
    info.version = version;
    return info;
}

/** Relative path ("/" separators) -> content, for every file below the folder. */
using Tree = std::map<juce::String, juce::String>;

inline void write (const juce::File& file, const juce::String& content)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr)) << file.getFullPathName();
}

/** Writes each relative path of the list below the folder, its content its own path
    (unless given as "path=content"). */
inline void make (const juce::File& folder, std::initializer_list<const char*> files)
{
    for (juce::String entry : files)
    {
        const auto path = entry.upToFirstOccurrenceOf ("=", false, false);
        const auto content = entry.contains ("=") ? entry.fromFirstOccurrenceOf ("=", false, false) : "content of " + path;
        write (folder.getChildFile (path), content);
    }
}

inline Tree read (const juce::File& folder)
{
    Tree tree;
    if (! folder.isDirectory())
        return tree;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        tree[file.getRelativePathFrom (folder).replaceCharacter ('\\', '/')] = file.loadFileAsString();
    return tree;
}

/** Every content of before is still somewhere in after, except those named (files the
    migration deletes or rewrites on purpose). */
inline void expectNothingLost (const Tree& before, const Tree& after, std::set<juce::String> changedOnPurpose = {})
{
    std::multiset<juce::String> contents;
    for (const auto& [path, content] : after)
        contents.insert (content);

    for (const auto& [path, content] : before)
    {
        if (changedOnPurpose.count (path) == 0)
        {
            EXPECT_TRUE (contents.count (content) > 0) << "lost: " << path;
        }
    }
}

inline juce::String describe (const Tree& tree)
{
    juce::String text;
    for (const auto& [path, content] : tree)
        text << "  " << path << " = " << content << "\n";
    return text;
}

/** A private folder per test, and a clean maker's documents folder (family settings and
    the old Welko user folder live there). */
class TreeTest : public ::testing::Test
{
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    /** Family settings still being saved land before the folder goes, not in the next test. */
    static void clean()
    {
        FamilySettings::flushPendingSaves();
        Tazu::KnownFolders::makerDocumentsFolder().deleteRecursively();
    }

    TazuTest::TempFolder temp;
};
} // namespace welkotest
