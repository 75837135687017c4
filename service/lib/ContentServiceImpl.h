/*
 * Gathers the listeners, the account and file state, the caches and the signers in one struct
 * behind the public class, whose header therefore needs only a forward declaration. A reply body
 * is described by a BodySource, which holds either literal bytes or a seed for the generator. The
 * fault table and the request log do their own locking, while the state declared after the mutex
 * is shared between threads under that mutex.
 */
#pragma once

// Internal state of ContentService, shared by its source files.

#include "Authenticode.h"
#include "ContentService.h"
#include "Signing.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace TazuService
{

/** Where a body's bytes come from: a literal string or the generator. */
struct BodySource
{
    uint64_t size = 0;
    // Shared, so copies of a source are cheap and keep the bytes alive even after a cache has
    // dropped them.
    std::shared_ptr<const std::string> bytes; // literal when set
    uint64_t seed = 0;

    void read (uint64_t offset, uint8_t* out, size_t n) const;
    uint32_t crc() const;
};

struct ContentService::Impl
{
    Impl (Catalogue c, ServiceConfig cfg);

    Catalogue catalogue;
    ServiceConfig config;

    // An httplib server blocks the thread it listens on, so each listener is paired with a thread.
    // Members are destroyed in reverse order, and destroying a joinable std::thread ends the
    // process, so the threads must be joined before this struct goes.
    std::unique_ptr<httplib::SSLServer> server4, server6;
    std::thread thread4, thread6;
    std::atomic<bool> listened4 { false }, listened6 { false }; // the listener's loop has ended
    std::atomic<bool> stopping { false };
    std::atomic<bool> running { false };
    int port = 0;
    std::unique_ptr<httplib::Server> plainServer; // ServiceConfig::plainHttp
    std::thread plainThread;
    std::atomic<bool> plainListened { false };
    int plainPort = 0;

    FaultTable faults;
    RequestLog log;

    // Mutable so that const members can take it too. It is not recursive: code that holds it must
    // not call a member that takes it again.
    mutable std::mutex lock; // guards everything below
    std::vector<User> users;
    std::map<std::string, std::string> sessions; // token -> lower-case user name
    std::string latestAppVersion;
    std::string fileBaseUrl;
    // The zero value of the enum is valid, so looking up a missing id with [] would add it as
    // valid.
    std::map<int, InstallerSignature> signatures;
    std::map<int, Json> behaviours;
    // A list can be read on after the lock is released: it is const, and an erased entry lives
    // until its last holder lets go.
    std::map<std::pair<int, int>, std::shared_ptr<const std::vector<ListedFile>>> lists;
    std::map<std::pair<int, int>, std::shared_ptr<const std::string>> installers;
    std::map<uint32_t, std::shared_ptr<const std::string>> pictures;
    std::vector<CrashUpload> crashes;
    std::shared_ptr<const std::string> fakeInstallerBytes;

    Signer signer, otherSigner;
    AuthenticodeSigner codeSigner, otherCodeSigner; // made on first use
    std::string tokenSecret;

    // Accounts
    std::optional<User> findUser (const std::string& name) const;
    std::string newSession (const User& user);
    std::optional<User> sessionUser (const httplib::Request& req) const;
    static std::string cookieValue (const httplib::Request& req, const std::string& name);

    // Files
    std::shared_ptr<const std::vector<ListedFile>> listFiles (int productId, int revision);
    std::optional<BodySource> body (const Product& p, size_t index, int revision);
    std::shared_ptr<const std::string> installer (int productId, int revision);
    std::shared_ptr<const std::string> picture (uint32_t rgb);
    std::string fileToken (int productId, int index) const;
    std::string fileUrl (const httplib::Request& req, int productId, int index) const;
    std::string requestBase (const httplib::Request& req) const;
    void dropInstallerCaches (int productId);

    // Serving
    void installRoutes (httplib::Server& server, int connectionThreads);
    void recordBody (const httplib::Request& req, const std::multimap<std::string, std::string>& params);
    void serve (httplib::Response& res, int status, const BodySource& src, const std::string& type);
    void serveText (httplib::Response& res, int status, std::string text, const std::string& type);
    void serveJson (httplib::Response& res, const Json& j, int status = 200);
    bool sleepUnlessStopping (int ms) const;
};

namespace Util
{
    std::string hex (const unsigned char* data, size_t n);
    std::string randomHex (size_t bytes);
    std::string md5Hex (const std::string& data);
    std::string base64 (const std::string& data);
    std::string hmacHex (const std::string& key, const std::string& text);
    bool equalsConstantTime (const std::string& a, const std::string& b);
    std::string lower (std::string s);
    std::string httpDate (int64_t secondsSince1970);
    std::multimap<std::string, std::string> parseForm (const std::string& text);
    std::vector<std::string> pluginNames (const Product& p);
    uint32_t colourOf (const Product& p);
} // namespace Util

} // namespace TazuService
