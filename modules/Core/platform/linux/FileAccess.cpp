#include "FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tazu::FileAccess
{
namespace
{
    bool check (const juce::File& path, int mode)
    {
        const auto text = path.getFullPathName();
        if (text.isEmpty())
            return false;
        return faccessat (AT_FDCWD, text.toRawUTF8(), mode, AT_EACCESS) == 0;
    }
} // namespace

bool exists (const juce::File& path)
{
    const auto text = path.getFullPathName();
    struct stat info
    {
    };
    return text.isNotEmpty() && lstat (text.toRawUTF8(), &info) == 0;
}

bool mayRead (const juce::File& path) { return check (path, R_OK); }
bool mayWrite (const juce::File& path) { return check (path, W_OK); }
bool mayExecute (const juce::File& path) { return check (path, X_OK); }

bool isReadOnly (const juce::File& path)
{
    const auto text = path.getFullPathName();
    struct stat info
    {
    };
    if (text.isEmpty() || stat (text.toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
} // namespace Tazu::FileAccess
