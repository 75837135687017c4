// The lowest TLS version is the program's own choice: a server that offers only TLS 1.1 is
// refused even where the system's OpenSSL configuration would accept it.

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

using namespace TazuTest;

namespace
{
/** A port no one listens on now (bound once, then closed). */
int freePort()
{
    juce::StreamingSocket socket;
    return socket.createListener (0, "127.0.0.1") ? socket.getBoundPort() : 0;
}

bool accepts (int port)
{
    juce::StreamingSocket socket;
    return socket.connect ("127.0.0.1", port, 1000);
}

/** OpenSSL's test server on loopback offering one protocol version (with every cipher). */
class OldTlsServer
{
public:
    explicit OldTlsServer (const char* versionSwitch) : port (freePort())
    {
        started = port > 0
                  && process.start (juce::StringArray { TAZU_OPENSSL_PROGRAM, "s_server", versionSwitch, "-cipher", "DEFAULT@SECLEVEL=0", "-cert", TAZU_TEST_SERVER_CERT, "-key", TAZU_TEST_SERVER_KEY, "-accept", "127.0.0.1:" + juce::String (port), "-www", "-quiet" },
                                    0)
                  && pumpUntil ([this]
                                { return accepts (port) || ! process.isRunning(); },
                                10000)
                  && process.isRunning();
    }

    ~OldTlsServer() { process.kill(); }

    bool started = false;
    int port;
    juce::ChildProcess process;
};

/** A configuration that lets OpenSSL speak TLS 1.0 and the weakest ciphers by default. */
juce::File writePermissiveConfig (const juce::File& folder)
{
    const auto file = folder.getChildFile ("openssl-permissive.cnf");
    file.replaceWithText ("openssl_conf = default_conf\n"
                          "[default_conf]\nssl_conf = ssl_sect\n"
                          "[ssl_sect]\nsystem_default = system_default_sect\n"
                          "[system_default_sect]\nMinProtocol = TLSv1\nCipherString = DEFAULT@SECLEVEL=0\n");
    return file;
}

juce::String probe (const juce::String& url)
{
    juce::ChildProcess child;
    if (! child.start (juce::StringArray { TAZU_TLS_PROBE, url }))
        return "not started";
    const auto output = child.readAllProcessOutput(); // the probe's own time-outs bound it
    child.waitForProcessToFinish (5000);
    juce::StringArray results; // its log lines aside
    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.startsWith ("stream ") || line.startsWith ("multi "))
            results.add (line);
    return results.joinIntoString ("\n");
}
} // namespace

TEST (TlsVersion, TheProgramRefusesTls11EvenWhenTheSystemAllowsIt)
{
    if (juce::String (TAZU_OPENSSL_PROGRAM).isEmpty())
        GTEST_SKIP() << "no OpenSSL server program here: the Windows build has none, and under Wine a Windows "
                        "process cannot start the Linux one";
    TempFolder folder;
    ScopedEnv config ("OPENSSL_CONF", writePermissiveConfig (folder.get()).getFullPathName());

    // The same probe completes TLS 1.2, so what follows is the version, not the set-up.
    OldTlsServer current ("-tls1_2");
    ASSERT_TRUE (current.started) << "openssl s_server did not start";
    EXPECT_EQ (probe ("https://127.0.0.1:" + juce::String (current.port) + "/"), "stream 200\nmulti 200");

    OldTlsServer old ("-tls1_1");
    ASSERT_TRUE (old.started) << "openssl s_server did not start";
    EXPECT_EQ (probe ("https://127.0.0.1:" + juce::String (old.port) + "/"), "stream 0\nmulti 0");
}
