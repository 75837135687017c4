// The account session's outside input: the sign-in reply (which writes the account
// files), the Set-Cookie headers (which write the cookie file) and a stored cookie file.
// Input: reply, NUL, Set-Cookie value, NUL, cookie file.

#include "FuzzInput.h"

#include <CookieJar.h>
#include <JsonComments.h>
#include <JsonText.h>
#include <ServerLogin.h>

namespace
{
constexpr const char* appId = "fuzz";

Tazu::ServerLogin& session()
{
    static Tazu::ServerLogin login (TazuFuzz::scratchFolder(), appId, "https://localhost:1");
    return login;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    TazuFuzz::keepLogSmall();
    const auto parts = TazuFuzz::partsOf (data, size, 3);
    auto& login = session();

    // A signed-in state to start from, so that the cookies are saved.
    login.processReply (R"({"status":"success","user_json":{"username":"u@example.com"}})");

    login.processReply (TazuFuzz::textOf (parts[0]));
    login.updateCookies (std::string (static_cast<const char*> (parts[1].getData()), parts[1].getSize()));
    (void) login.getCookieHeader();

    // What the jar saved, it reads back as a jar.
    const auto saved = login.getCookieFile();
    if (saved != juce::File() && saved.existsAsFile())
        if (! Tazu::CookieJar::isJarShape (Tazu::parseJson (Tazu::stripJsonComments (saved.loadFileAsString()))))
            __builtin_trap();

    if (saved != juce::File())
    {
        saved.replaceWithData (parts[2].getData(), parts[2].getSize());
        login.loadCredentials();
        (void) login.getCookieHeader();
    }

    Tazu::CookieJar jar;
    for (const auto& cookie : Tazu::CookieJar::splitSetCookie (TazuFuzz::textOf (parts[1])))
        (void) cookie.length();
    return 0;
}
