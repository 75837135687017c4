/*
 * Implements the launcher that asks for no extra rights: it spawns the program directly and
 * reports started or failed, never declined.
 */
#include "ElevationLauncher.h"

namespace Tazu
{
namespace
{
    class DirectLauncher : public ElevationLauncher
    {
    public:
        Launch launch (const juce::File& executable, const juce::StringArray& arguments) override
        {
            Launch result;
            // The last argument keeps the child's standard error connected.
            result.process = spawnProcess (executable, arguments, true);
            result.outcome = result.process != nullptr ? Outcome::started : Outcome::failed;
            return result;
        }
    };
} // namespace

std::unique_ptr<ElevationLauncher> ElevationLauncher::createDirect()
{
    return std::make_unique<DirectLauncher>();
}
} // namespace Tazu
