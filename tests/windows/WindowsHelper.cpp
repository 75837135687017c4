// The far side of the Windows platform tests: a second process that waits for, sets or
// hands over a kernel event, crashes with the dump writer installed, or serves an elevated session;
// and the test run's set-up: a test CA put into the machine's trusted roots of the Wine prefix.

#include "ElevatedSession.h"
#include "platform/CrashDumpWriter.h"
#include "platform/NamedEvent.h"

#include <cstdio>
#include <windows.h>

#include <shellapi.h>
#include <wincrypt.h>

namespace
{
void say (const char* line)
{
    std::printf ("%s\n", line);
    std::fflush (stdout);
}

// Exit 0 when the event was set within the time, 2 when not.
int waitForEvent (const juce::String& name, int timeoutMs)
{
    Tazu::NamedEventWaiter waiter (name);
    if (! waiter.isValid())
        return 3;
    say ("waiting");
    return waiter.waitForEventOrStop (timeoutMs) == Tazu::NamedEventWaiter::Result::set ? 0 : 2;
}

// Sets the event and holds it until the test sets name + ".release" (or 20 s pass).
int holdEvent (const juce::String& name)
{
    Tazu::NamedEvent event (name);
    Tazu::NamedEventWaiter release (name + ".release");
    if (! event.set() || ! release.isValid())
        return 3;
    say ("set");
    release.waitForEventOrStop (20000);
    return 0;
}

// Sets the event, hands it to a holder for the time and ends at once: 0 when handed over.
int keepEvent (const juce::String& name, int milliseconds)
{
    Tazu::NamedEvent event (name);
    if (! event.set())
        return 3;
    return event.keepSetFor (milliseconds) ? 0 : 4;
}

int crash (const juce::String& dumpPath)
{
    if (! Tazu::CrashDumpWriter::prepare (juce::File (dumpPath), "3.1.8"))
        return 3;
    Tazu::CrashDumpWriter::install();
    say ("crashing");
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
// Writes the arguments as the program received them, one per line, and exits with code.
int writeArguments (const juce::File& target, const juce::StringArray& received, int code)
{
    return target.replaceWithText (received.joinIntoString ("\n"), false, false, "\n") ? code : 3;
}

// Adds the PEM certificate to the machine's trusted roots for good: 0 when it is there.
int trustRoot (const juce::File& pemFile)
{
    juce::MemoryOutputStream der;
    const auto pem = pemFile.loadFileAsString();
    const auto body = pem.fromFirstOccurrenceOf ("-----BEGIN CERTIFICATE-----", false, false).upToFirstOccurrenceOf ("-----END", false, false);
    if (body.isEmpty() || ! juce::Base64::convertFromBase64 (der, body.removeCharacters ("\r\n ")))
        return 3;
    auto* store = CertOpenStore (CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr)
        return 4;
    const auto added = CertAddEncodedCertificateToStore (store, X509_ASN_ENCODING, static_cast<const BYTE*> (der.getData()), (DWORD) der.getDataSize(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore (store, 0);
    return added ? 0 : 4;
}
} // namespace

int main()
{
    // The wide command line as the system splits it (the narrow argv is in the ANSI code page).
    juce::StringArray args;
    int count = 0;
    if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            args.add (juce::String (wide[i]));
        LocalFree (wide);
    }

    if (args[0] == "event-wait" && args.size() == 3)
        return waitForEvent (args[1], args[2].getIntValue());
    if (args[0] == "event-hold" && args.size() == 2)
        return holdEvent (args[1]);
    if (args[0] == "event-keep" && args.size() == 3)
        return keepEvent (args[1], args[2].getIntValue());
    if (args[0] == "crash" && args.size() == 2)
        return crash (args[1]);
    if (args[0] == "args-to" && args.size() >= 3)
        return writeArguments (juce::File (args[1]), juce::StringArray (args.begin() + 3, args.size() - 3), args[2].getIntValue());
    if (args[0] == "trust-root" && args.size() == 2)
        return trustRoot (juce::File (args[1]));
    if (args[0] == "--elevatedsession")
        return runElevatedSessionServer (args.joinIntoString (" ")) ? 0 : 4;
    return 5;
}
