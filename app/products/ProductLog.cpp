/*
 * Passes the product layer's log lines on to Tazu::Logging unchanged.
 */
#include "ProductLog.h"

#include <Logging.h>

namespace productlog
{
void write (const juce::String& text, int level)
{
    Tazu::Logging::logMessage (text, level);
}
} // namespace productlog
