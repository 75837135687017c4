/*
 * Gives the product layer its four system folders by passing each request straight to
 * Tazu::KnownFolders, with nothing cached here.
 */
#include "ProductFolders.h"

#include <platform/KnownFolders.h>

namespace ProductFolders
{
juce::File applicationData()
{
    return Tazu::KnownFolders::applicationDataFolder();
}

juce::File makerApplicationData()
{
    return Tazu::KnownFolders::makerAppDataFolder();
}

juce::File temporary()
{
    return Tazu::KnownFolders::temporaryFolder();
}

juce::File makerDocuments()
{
    return Tazu::KnownFolders::makerDocumentsFolder();
}
} // namespace ProductFolders
