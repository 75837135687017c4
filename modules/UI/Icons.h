#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Tazu
{

/** An icon spec is either "inline:" + key + "/" + SVG markup, or the file name (with
    optional folders before it) of an embedded SVG such as "ellipsis-v.svg". */

/** The embedded resource name of a file name: "-" removed, "." turned into "_". */
juce::String resourceNameForFile (const juce::String& fileName);

/** The key under which an icon's fitted path is cached. */
juce::String iconCacheKey (const juce::String& iconSpec);

/** The drawable of a full inline spec or of a bare resource file name; null when the
    SVG is missing or does not parse. */
std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& iconSpec);

/** The icon fitted into area by placement, from the process-wide cache; the path is
    rebuilt only when the area or placement differs from the cached entry's. Message
    thread only. An icon that cannot be made yields an empty path. */
const juce::Path& getIconPath (const juce::String& iconSpec, const juce::Rectangle<float>& area, juce::RectanglePlacement placement = {});

/** How many icon paths have been built since start (for tests and benchmarks). */
int getIconBuildCount();

/** Icons drawn by the toolkit itself. */
namespace InlineIcons
{
    const juce::String& modalLogo();
}

} // namespace Tazu
