#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <istream>

/** The password of "--password -", read on a thread of its own so that the window is
    built and shown while the input is still open. */
namespace StandardInputPassword
{
/** Reads one line of input (without its line end) and hands it to onMessageThread,
    posted to the message thread; the reader's own copy is wiped. The reading thread is
    detached: an input that never ends holds neither the window nor the program's end.
    Message thread. */
void read (std::istream& input, std::function<void (juce::String)> onMessageThread);
} // namespace StandardInputPassword
