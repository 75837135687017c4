// The lowest TLS version is the program's own choice: a server that offers only TLS 1.1 is
// refused even where the system's OpenSSL configuration would accept it.

#include "NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace TazuTest;

namespace
{
/** A port no one listens on now (bound once, then closed). */
int freePort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    int port = 0;
    if (::bind (fd, (sockaddr*) &address, sizeof (address)) == 0 && ::getsockname (fd, (sockaddr*) &address, &length) == 0)
        port = ntohs (address.sin_port);
    ::close (fd);
    return port;
}

bool accepts (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);
    const bool ok = ::connect (fd, (sockaddr*) &address, sizeof (address)) == 0;
    ::close (fd);
    return ok;
}

/** OpenSSL's test server on loopback offering one protocol version (with every cipher). */
class OldTlsServer
{
public:
    explicit OldTlsServer (const char* versionSwitch) : port (freePort())
    {
        started = port > 0
                  && process.start (juce::StringArray { "openssl", "s_server", versionSwitch, "-cipher", "DEFAULT@SECLEVEL=0", "-cert", TAZU_TEST_SERVER_CERT, "-key", TAZU_TEST_SERVER_KEY, "-accept", "127.0.0.1:" + juce::String (port), "-www", "-quiet" },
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
