#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** Writes a minidump when the process crashes: on Windows MiniDumpWriteDump (dbghelp,
    looked up ahead) with the exception JUCE's crash hook passes; on Linux a dump in the
    same format (header, stream directory, a module list that carries the program's
    version, an exception stream).
    prepare() and install() run on the message thread before any crash; writeDump() is the
    crash handler: it runs on the crashing thread, uses only a static buffer prepared ahead
    and async-signal-safe system calls. */
struct CrashDumpWriter
{
    /** Builds the dump image for this path and version ("3.1.8") ahead of any crash;
        false (and no dump will be written) when the path does not fit its buffer. */
    static bool prepare (const juce::File& dumpFile, const juce::String& version);

    /** Puts writeDump on JUCE's crash hook. */
    static void install();

    /** Writes the prepared dump; the argument is what JUCE's crash hook passes (the signal
        number on Linux, the exception's pointers on Windows). Does nothing when nothing
        was prepared. */
    static void writeDump (void* crashInfo);
};

} // namespace Tazu
