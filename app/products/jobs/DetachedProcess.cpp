/*
 * Forwards to the platform layer and passes its result and error through.
 */
#include "DetachedProcess.h"

#include <platform/DetachedStart.h>

namespace DetachedProcess
{
bool start (const juce::StringArray& arguments, juce::String& error) { return Tazu::startDetached (arguments, error); }
} // namespace DetachedProcess
