/*
 * Copies files out of the matching subfolders one by one, carrying on after a failed copy, which
 * is only logged.
 */
#include "UserContentMove.h"

#include <Logging.h>

void moveUserContent (const juce::File& dataFolder)
{
    // The list is complete before copying starts, so folders created by the copies are not taken
    // as sources in this run.
    const auto subfolders = dataFolder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no);

    for (auto& source : subfolders)
    {
        if (source.getFileName().length() != 32 || source.isSymbolicLink())
            continue;

        for (auto& file : source.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles))
        {
            // A file at sub/a/b.txt goes to a/b.txt. If two sources hold the same path, the second
            // is compared with what the first left there.
            const auto destination = dataFolder.getChildFile (file.getRelativePathFrom (source));
            destination.getParentDirectory().createDirectory();

            if (destination.existsAsFile() && file.getLastModificationTime() <= destination.getLastModificationTime())
            {
                Tazu::Logging::logMessage ("No need to copy " + file.getFullPathName() + " to " + destination.getFullPathName(),
                                           Tazu::LogLevel::INFO);
                continue;
            }

            if (file.copyFileTo (destination))
                Tazu::Logging::logMessage ("Copy " + file.getFullPathName() + " to " + destination.getFullPathName(),
                                           Tazu::LogLevel::INFO);
            else
                Tazu::Logging::logMessage ("Copy failed " + file.getFullPathName() + " to " + destination.getFullPathName(),
                                           Tazu::LogLevel::ERR);
        }
    }
}
