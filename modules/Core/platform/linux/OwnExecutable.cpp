/*
 * Gives a file mode 0700, so only its owner can run it.
 */
#include "OwnExecutable.h"

#include <sys/stat.h>

namespace Tazu
{
bool makeOwnExecutable (const juce::File& file)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), 0700) == 0;
}
} // namespace Tazu
