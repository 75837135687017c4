#include "PrivateFiles.h"

#include "KnownFolders.h"
#include <OwnFiles.h>

namespace Tazu
{

juce::File PrivateFiles::prepareApplicationDataFolder()
{
    const auto folder = KnownFolders::applicationDataFolder();
    const auto older = OwnFiles::olderDataFolder();

    // The maker's shared folder takes files named by the service: only an older version's
    // folder is adopted, and only once.
    if (older != juce::File() && ! folder.exists() && ! folder.isAChildOf (older) && isOwnFolder (older)
        && OwnFiles::mayAdoptOlderDataFolder (older))
    {
        folder.getParentDirectory().createDirectory();
        if (! renameFolder (older, folder) && older.copyDirectoryTo (folder))
            older.deleteRecursively();
        if (folder.isDirectory())
            OwnFiles::noteOlderDataFolderAdopted(); // a folder there later stays there
    }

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
