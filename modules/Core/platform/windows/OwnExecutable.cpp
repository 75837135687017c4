#include "OwnExecutable.h"

#include "PrivateFiles.h"

namespace Tazu
{
// Running needs no mode bit here: the user-only access list is the whole of it.
bool makeOwnExecutable (const juce::File& file)
{
    return PrivateFiles::tighten (file);
}
} // namespace Tazu
