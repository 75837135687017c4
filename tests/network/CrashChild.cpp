// Sets up the crash reporter as the application does, prints the dump's path, then crashes.
#include <CrashReporter.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 3)
        return 2;

    Tazu::CrashReporter reporter;
    reporter.setup ("dorvo", "Tazu Dorvo", argv[2], juce::File (juce::String::fromUTF8 (argv[1])), 999999, "https://localhost:1/crash/");
    std::printf ("%s\n", reporter.getPreparedDumpFile().getFullPathName().toRawUTF8());
    std::fflush (stdout);

    volatile int* volatile nowhere = nullptr; // neither the address nor the store can be optimised away
    *nowhere = 42;
    return 0;
}
