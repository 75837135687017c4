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

/** OpenSSL's test server on loopback offering one protocol version (with every cipher).
    It ends by itself after the connections of the readiness check and of one probe (one
    request through each kind of transfer), or after a minute: in the Windows build it is
    the build machine's program, started under Wine through a launcher, where no handle of
    this process reaches it. */
class OldTlsServer
{
public:
    static constexpr int connections = 3;

    /** The program that starts the server, or empty when this system has none. */
    static juce::String starter()
    {
        const juce::String first (juce::String (TAZU_OPENSSL_LAUNCHER).isNotEmpty() ? TAZU_OPENSSL_LAUNCHER : TAZU_OPENSSL_PROGRAM);
        return juce::File::isAbsolutePath (first) && juce::File (first).existsAsFile() ? first : juce::String();
    }

    explicit OldTlsServer (const char* versionSwitch) : port (freePort())
    {
        juce::StringArray command;
        if (juce::String (TAZU_OPENSSL_LAUNCHER).isNotEmpty())
            command.addArray ({ TAZU_OPENSSL_LAUNCHER, "60" });
        command.addArray ({ TAZU_OPENSSL_PROGRAM, "s_server", versionSwitch, "-cipher", "DEFAULT@SECLEVEL=0", "-cert", TAZU_TEST_SERVER_CERT, "-key", TAZU_TEST_SERVER_KEY, "-accept", "127.0.0.1:" + juce::String (port), "-naccept", juce::String (connections), "-www", "-quiet" });
        // The wait ends at the first connection the server takes, its first of `connections`.
        started = port > 0 && process.start (command, 0)
                  && pumpUntil ([this]
                                { return accepts (port); },
                                10000);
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
    if (OldTlsServer::starter().isEmpty())
        GTEST_SKIP() << "no OpenSSL server program here (" << TAZU_OPENSSL_LAUNCHER << " " << TAZU_OPENSSL_PROGRAM
                     << "): the Windows build reaches the build machine's only under Wine";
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
