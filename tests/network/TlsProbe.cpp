// Opens one address through each kind of transfer of the program and prints what came back:
// "stream <status>" and "multi <status>" (0 when no reply arrived). Run as a process of its
// own, so that the OpenSSL configuration it starts with (OPENSSL_CONF) is its only one.
#include <CurlInputStream.h>
#include <MultiplexedCurl.h>

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const auto url = juce::URL::createWithoutParsing (juce::String::fromUTF8 (argv[1]));

    int streamStatus = 0;
    {
        Tazu::CurlInputStream stream (url, false);
        stream.withConnectionTimeout (5000);
        if (stream.connect (nullptr))
            streamStatus = stream.getStatusCode();
        else
            std::fprintf (stderr, "failed, the stream: %s\n", stream.getErrorText().toRawUTF8());
    }

    int multiStatus = 0;
    {
        Tazu::MultiplexedCurl multi (1);
        multi.maxAttempts = 1;
        multi.connectTimeoutMs = 5000;
        multi.addTransfer (url, [&] (Tazu::MultiplexedCurl::Transfer& t)
                           {
            if (! t.finished)
                return;
            multiStatus = t.statusCode;
            if (! t.ok)
                std::fprintf (stderr, "failed, the multi transfer: %s\n", t.errorText.toRawUTF8()); });
        multi.run();
    }

    std::printf ("stream %d\nmulti %d\n", streamStatus, multiStatus);
    std::fflush (stdout);
    return 0;
}
