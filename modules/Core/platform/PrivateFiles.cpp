#include "PrivateFiles.h"

namespace Tazu
{

juce::File PrivateFiles::prepareFolderAndLog (const juce::File& folder)
{
    createFolder (folder);
    const auto log = folder.getChildFile ("log");
    if (log.isDirectory())
    {
        tighten (log);
        for (const auto& entry : juce::RangedDirectoryIterator (log, false, "*", juce::File::findFiles))
            tighten (entry.getFile());
    }
    return folder;
}

} // namespace Tazu
