/*
 * Runs a local HTTPS content service, with optional IPv6 and plain HTTP listeners, from a
 * read-only catalogue. File bodies are not stored: body() supplies literal text, seeded bytes or a
 * built installer, and listFiles(), fileBody() and the functions that write to disk all draw on
 * it, so sizes, checksums and contents agree. What can change at run time, such as users,
 * sessions, signatures and caches, is guarded by one non-recursive mutex, so a function that takes
 * it must not be called with it held. start() binds the ports before it launches the listener
 * threads, and stop() undoes a full or partial start.
 */
#include "Bodies.h"
#include "ContentServiceImpl.h"
#include "Crc32c.h"
#include "Png.h"
#include "ServiceDefaults.h"
#include "ServiceHost.h"
#include "installer/PluginFiles.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TazuService
{

namespace fs = std::filesystem;

namespace
{
    // Gives an empty string when the file cannot be opened, so a caller cannot tell that from an
    // empty file. Binary mode keeps the bytes as they are on Windows too.
    std::string readFile (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            return {};
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string orDefault (const std::string& value, const char* fallback) { return value.empty() ? fallback : value; }

    // A month is a fixed 30 days here: "2024-03-31T00:00:00Z" becomes "2024-03-01T00:00:00Z". A
    // date that parseIsoTime cannot read comes back unchanged.
    std::string monthEarlier (const std::string& iso)
    {
        auto t = parseIsoTime (iso);
        return t > 0 ? isoTime (t - 30 * 86400) : iso;
    }

    /** Replaces a leading placeholder; empty when the path keeps an unknown one. */
    std::string expand (const std::string& name, const std::map<std::string, std::string>& placeholders)
    {
        // The first key that is a prefix of the name wins. With "$welko$" mapped to "/tmp/w",
        // "$welko$/Presets/Bass.wks" becomes "/tmp/w/Presets/Bass.wks"; the slash comes from the
        // name, so the folder should not end in one.
        for (auto& [key, folder] : placeholders)
            if (name.compare (0, key.size(), key) == 0)
                return folder + name.substr (key.size());
        return {};
    }
} // namespace

//==============================================================================
void BodySource::read (uint64_t offset, uint8_t* out, size_t n) const
{
    // Neither branch checks the range here, so the caller must keep offset + n within size.
    if (bytes)
        std::memcpy (out, bytes->data() + offset, n);
    else
        Bodies::fill (seed, offset, out, n);
}

uint32_t BodySource::crc() const
{
    // Generated bodies get their checksum from seed and size alone, so no caller has to hold the
    // whole body in memory.
    return bytes ? crc32c (bytes->data(), bytes->size()) : Bodies::crc (seed, size);
}

//==============================================================================
ContentService::Impl::Impl (Catalogue c, ServiceConfig cfg) : catalogue (std::move (c)), config (std::move (cfg))
{
    // Only empty settings are replaced, so a path given by the caller wins over the built-in
    // default.
    config.certFile = orDefault (config.certFile, TAZU_SERVICE_CERT_FILE);
    config.keyFile = orDefault (config.keyFile, TAZU_SERVICE_KEY_FILE);
    config.signingKeyFile = orDefault (config.signingKeyFile, TAZU_SERVICE_SIGNING_KEY);
    config.codeSigningCertFile = orDefault (config.codeSigningCertFile, TAZU_SERVICE_CODE_SIGNING_CERT);
    config.codeSigningKeyFile = orDefault (config.codeSigningKeyFile, TAZU_SERVICE_CODE_SIGNING_KEY);
    config.codeSigningChainFile = orDefault (config.codeSigningChainFile, TAZU_SERVICE_CODE_SIGNING_CA);
    config.fakeInstaller = orDefault (config.fakeInstaller, TAZU_SERVICE_FAKE_INSTALLER);
    // These three are working copies that the setters change under the lock. The catalogue itself
    // stays as it was built, which is why it can be read without locking.
    users = catalogue.users;
    latestAppVersion = catalogue.latestAppVersion;
    fileBaseUrl = config.fileBaseUrl;
    // A fresh secret for each instance means that file tokens from one instance do not match in
    // another.
    tokenSecret = Util::randomHex (32);
}

// Returns a copy, so the caller can go on using the user after the lock is released, but does not
// see later changes to it. Takes the lock itself, so it must not be called with the lock held.
std::optional<User> ContentService::Impl::findUser (const std::string& name) const
{
    std::lock_guard<std::mutex> l (lock);
    auto wanted = Util::lower (name);
    for (auto& u : users)
        if (Util::lower (u.username) == wanted)
            return u;
    return std::nullopt;
}

std::string ContentService::Impl::newSession (const User& user)
{
    auto token = Util::randomHex (24);
    std::lock_guard<std::mutex> l (lock);
    // The session stores the lower-case name, not the user, so each lookup sees the user's current
    // state.
    sessions[token] = Util::lower (user.username);
    return token;
}

// Walks the header pair by pair: for "a=1; b=2" and name "b" it cuts at the semicolon, strips the
// leading space from " b=2" and returns "2". A pair without "=" is skipped, the first match wins,
// and a missing cookie gives an empty string, as does one with an empty value.
std::string ContentService::Impl::cookieValue (const httplib::Request& req, const std::string& name)
{
    auto header = req.get_header_value ("Cookie");
    size_t start = 0;
    while (start < header.size())
    {
        auto end = header.find (';', start);
        if (end == std::string::npos)
            end = header.size();
        auto pair = header.substr (start, end - start);
        pair.erase (0, pair.find_first_not_of (' '));
        auto eq = pair.find ('=');
        if (eq != std::string::npos && pair.substr (0, eq) == name)
            return pair.substr (eq + 1);
        start = end + 1;
    }
    return {};
}

std::optional<User> ContentService::Impl::sessionUser (const httplib::Request& req) const
{
    auto token = cookieValue (req, sessionCookie);
    if (token.empty())
        return std::nullopt;
    std::string name;
    {
        // The lock covers only the session lookup. It has to be released before findUser, which
        // takes the same mutex and would otherwise deadlock.
        std::lock_guard<std::mutex> l (lock);
        auto it = sessions.find (token);
        if (it == sessions.end())
            return std::nullopt;
        name = it->second;
    }
    // The user is looked up again for each request, so locking an account also shuts out the
    // sessions it already has.
    auto user = findUser (name);
    if (! user || user->locked)
        return std::nullopt;
    return user;
}

// Empty only when the index is out of range. The lock must not be held by the caller, because an
// installer entry leads to installer(), which takes it.
std::optional<BodySource> ContentService::Impl::body (const Product& p, size_t index, int revision)
{
    if (index >= p.files.size())
        return std::nullopt;
    auto& f = p.files[index];
    BodySource src;
    if (f.installer)
    {
        src.bytes = installer (p.id, revision);
    }
    else if (f.literal)
    {
        // Only a file marked as changed differs by revision: its previous text has an extra last
        // line, so size and checksum differ as well.
        src.bytes = std::make_shared<const std::string> (f.changed && revision == previousRevision ? f.text + "\n(previous)\n"
                                                                                                   : f.text);
    }
    else
    {
        // The last argument picks the variant: 1 for the current revision of a changed file,
        // otherwise 0. An unchanged file therefore has the same bytes in both revisions, while a
        // changed one keeps its size and differs in content.
        src.seed = Bodies::seedFor (p.id, f.name, f.changed && revision == currentRevision ? 1 : 0);
        src.size = f.size;
    }
    // For literal text and installers the real byte count counts, not the size stated in the
    // catalogue entry.
    if (src.bytes)
        src.size = src.bytes->size();
    return src;
}

std::shared_ptr<const std::vector<ListedFile>> ContentService::Impl::listFiles (int productId, int revision)
{
    {
        // The lock is dropped again before the list is built, since body() may need it for an
        // installer. Two threads can therefore build the same list at once; each gets a usable one
        // and the later store replaces the earlier.
        std::lock_guard<std::mutex> l (lock);
        auto it = lists.find ({ productId, revision });
        if (it != lists.end())
            return it->second;
    }
    auto* p = catalogue.findProduct (productId);
    if (p == nullptr)
        return nullptr;
    auto list = std::make_shared<std::vector<ListedFile>>();
    for (size_t i = 0; i < p->files.size(); ++i)
    {
        auto& f = p->files[i];
        // The index comes from the loop over this product's files, so the result always has a
        // value and can be dereferenced unchecked.
        auto src = body (*p, i, revision);
        ListedFile lf;
        lf.name = f.name;
        lf.size = src->size;
        lf.crc32c = src->crc();
        // Only a changed file gets an older date for the previous revision, in step with its
        // different content.
        lf.mtime = f.changed && revision == previousRevision ? monthEarlier (f.mtime) : f.mtime;
        lf.index = (int) i;
        lf.urlPath = "/files/" + std::to_string (productId) + "/" + std::to_string (i);
        lf.installer = f.installer;
        list->push_back (lf);
    }
    std::lock_guard<std::mutex> l (lock);
    lists[{ productId, revision }] = list;
    return list;
}

// Builds the image once per product and revision and caches it. The lock is held throughout, so
// threads asking at the same time share one build, and nothing called from here may take the lock
// again. The settings are layered: derived values first, then the catalogue's installer object,
// then the behaviour set at run time, with later ones overwriting earlier ones.
std::shared_ptr<const std::string> ContentService::Impl::installer (int productId, int revision)
{
    std::lock_guard<std::mutex> l (lock);
    if (auto it = installers.find ({ productId, revision }); it != installers.end())
        return it->second;

    // The base program is read from disk once and shared by all images; later changes to that file
    // are not picked up by this instance.
    if (! fakeInstallerBytes)
        fakeInstallerBytes = std::make_shared<const std::string> (readFile (config.fakeInstaller));

    Json cfg = Json::object();
    auto signature = InstallerSignature::valid;
    if (auto it = signatures.find (productId); it != signatures.end())
        signature = it->second;
    // Id 0 stands for the application's own installer, not for a product. An id that is neither 0
    // nor in the catalogue still gets an image, without role or version unless a behaviour adds
    // them.
    if (productId == 0)
    {
        cfg["role"] = "app";
        cfg["displayName"] = "Tazu Dorvo";
        cfg["version"] = latestAppVersion;
        for (auto& [k, v] : catalogue.appInstaller.items())
            cfg[k] = v;
    }
    else if (auto* p = catalogue.findProduct (productId))
    {
        cfg["role"] = "product";
        cfg["productId"] = p->id;
        cfg["family"] = p->familyKey;
        cfg["displayName"] = p->displayName;
        // A product without a previous version reports its current one for both revisions.
        cfg["version"] = revision == previousRevision && ! p->previousVersion.empty() ? p->previousVersion : p->version;
        cfg["pluginFiles"] = Util::pluginNames (*p);
        cfg["formats"] = { { "vst2", JsonRead::boolean (p->record, "HAS_VST2") },
                           { "vst3", JsonRead::boolean (p->record, "HAS_VST3") },
                           { "aax", JsonRead::boolean (p->record, "HAS_AAX") },
                           { "clap", JsonRead::boolean (p->record, "HAS_CLAP") } };
        if (p->installer.is_object())
            for (auto& [k, v] : p->installer.items())
                if (k != "name")
                    cfg[k] = v;
    }
    if (auto it = behaviours.find (productId); it != behaviours.end())
        for (auto& [k, v] : it->second.items())
            cfg[k] = v;
    // Set after all the overrides, so the marker text that the altered case searches for is there
    // whatever the behaviour contains.
    cfg["note"] = "signed";

    // The compact form without spaces matters: the altered case below looks for exactly that
    // spelling. Invalid UTF-8 is replaced, since the default handler would throw.
    const auto text = cfg.dump (-1, ' ', false, Json::error_handler_t::replace);
    std::string payload = *fakeInstallerBytes + text;
    // The length is stored as four bytes, lowest first: 300 is 0x12C and gives 2C 01 00 00. With
    // the fixed eight-character marker after it, the settings can be found by reading the payload
    // backwards from its end.
    for (int i = 0; i < 4; ++i)
        payload += (char) ((text.size() >> (8 * i)) & 0xff);
    payload += "TAZUINS1";

    // A Windows program carries an Authenticode signature, any other the Ed25519 trailer.
    const bool windowsProgram = AuthenticodeSigner::isPeImage (payload);
    // The code signers are made on first use, and only for a PE image, so other platforms never
    // load these files. The generated one is needed only for the wrong-key case.
    if (windowsProgram && ! codeSigner.isValid())
        codeSigner = AuthenticodeSigner::fromPemFiles (config.codeSigningCertFile, config.codeSigningKeyFile, config.codeSigningChainFile);
    if (windowsProgram && signature == InstallerSignature::wrongKey && ! otherCodeSigner.isValid())
        otherCodeSigner = AuthenticodeSigner::generate();
    auto signWith = [&] (bool wrongKey)
    {
        if (windowsProgram)
            return (wrongKey ? otherCodeSigner : codeSigner).sign (payload);
        return (wrongKey ? otherSigner : signer).sign (payload);
    };

    std::string image;
    switch (signature)
    {
        case InstallerSignature::valid:
            image = signWith (false);
            break;
        case InstallerSignature::none:
            image = payload;
            break;
        case InstallerSignature::wrongKey:
            image = signWith (true);
            break;
        case InstallerSignature::altered:
        {
            image = signWith (false);
            // The edit comes after signing, so the signature no longer fits the content. Both
            // texts are 15 characters long, which leaves the stored length and all offsets right.
            // The search runs from the end because the settings follow the base program, which
            // might contain the same text.
            auto at = image.rfind ("\"note\":\"signed\"");
            if (at != std::string::npos)
                image.replace (at, 15, "\"note\":\"edited\"");
            break;
        }
    }
    if (image.empty())
        image = payload; // no signing key: served unsigned
    auto shared = std::make_shared<const std::string> (std::move (image));
    installers[{ productId, revision }] = shared;
    return shared;
}

// The file lists have to go too, because they hold the size and checksum of the installer. Both
// revisions are dropped. Whoever still holds an image or list keeps it alive through its shared
// pointer.
void ContentService::Impl::dropInstallerCaches (int productId)
{
    std::lock_guard<std::mutex> l (lock);
    for (auto it = installers.begin(); it != installers.end();)
        it = it->first.first == productId ? installers.erase (it) : std::next (it);
    for (auto it = lists.begin(); it != lists.end();)
        it = it->first.first == productId ? lists.erase (it) : std::next (it);
}

std::shared_ptr<const std::string> ContentService::Impl::picture (uint32_t rgb)
{
    std::lock_guard<std::mutex> l (lock);
    // The lookup inserts a null pointer for a new colour, which the next step fills, so each
    // colour is drawn once.
    auto& p = pictures[rgb];
    if (! p)
        p = std::make_shared<const std::string> (makePng (rgb, 128, 128));
    return p;
}

// The token covers product and index, as in "12/3", so it fits that one file only. It carries no
// expiry and stays the same for the life of the instance.
std::string ContentService::Impl::fileToken (int productId, int index) const
{
    return Util::hmacHex (tokenSecret, std::to_string (productId) + "/" + std::to_string (index));
}

std::string ContentService::Impl::requestBase (const httplib::Request& req) const
{
    const auto p = ":" + std::to_string (port);
    auto host = req.get_header_value ("Host");
    for (auto* name : { "localhost", "127.0.0.1", "[::1]" })
        if (host == std::string (name) + p)
            return "https://" + host;
    return "https://localhost" + p;
}

std::string ContentService::Impl::fileUrl (const httplib::Request& req, int productId, int index) const
{
    const auto path = "/files/" + std::to_string (productId) + "/" + std::to_string (index);
    std::string base;
    {
        // Copied under the lock because setFileBaseUrl can change it while requests are being
        // served.
        std::lock_guard<std::mutex> l (lock);
        base = fileBaseUrl;
    }
    // With a separate file host set, the link carries no token; only links back to this service
    // get one.
    if (! base.empty())
        return base + path;
    return requestBase (req) + path + "?t=" + fileToken (productId, index);
}

// Sleeps in slices of at most 20 ms so that stop() is noticed soon: a wait of 50 ms takes about
// three. False means that the service is stopping and the caller should give up.
bool ContentService::Impl::sleepUnlessStopping (int ms) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (std::chrono::steady_clock::now() < end)
    {
        if (stopping)
            return false;
        std::this_thread::sleep_for (std::min<std::chrono::steady_clock::duration> (
            std::chrono::milliseconds (20), end - std::chrono::steady_clock::now()));
    }
    return ! stopping;
}

//==============================================================================
ContentService::ContentService (Catalogue catalogue, ServiceConfig config)
    : impl (std::make_unique<Impl> (std::move (catalogue), std::move (config)))
{
}

ContentService::~ContentService() { stop(); }

bool ContentService::start (std::string* error)
{
    // Each failure goes through stop(), which also copes with servers that are bound but have no
    // thread yet, so a failed start leaves no listener behind.
    auto fail = [&] (const std::string& why)
    {
        if (error != nullptr)
            *error = why;
        stop();
        return false;
    };
    if (impl->running)
        return true;
    // stop() leaves this flag set, so it has to be cleared before the service can start again.
    impl->stopping = false;
    impl->signer = Signer::fromPemFile (impl->config.signingKeyFile);
    impl->otherSigner = Signer::generate();

    auto make = [this] (int threads)
    {
        auto s = std::make_unique<httplib::SSLServer> (impl->config.certFile.c_str(), impl->config.keyFile.c_str());
        // Routes go only onto a usable server; the caller checks is_valid() to report a bad
        // certificate or key.
        if (s->is_valid())
            impl->installRoutes (*s, threads);
        return s;
    };
    impl->server4 = make (impl->config.threads);
    if (! impl->server4->is_valid())
        return fail ("cannot load the certificate " + impl->config.certFile + " or its key");

    // Port 0 lets the system choose a free port. A failed bind to a fixed port becomes -1, so that
    // one check below covers both ways.
    if (impl->config.port == 0)
        impl->port = impl->server4->bind_to_any_port (impl->config.host);
    else
        impl->port = impl->server4->bind_to_port (impl->config.host, impl->config.port) ? impl->config.port : -1;
    if (impl->port <= 0)
        return fail ("cannot listen on " + impl->config.host + ":" + std::to_string (impl->config.port));

    if (impl->config.alsoIpv6 && impl->config.host == "127.0.0.1")
    {
        // The second listener takes the port number the first one got, so one "localhost" URL
        // works over both protocols. It gets a quarter of the threads but at least 8: 64 gives 16,
        // and 16 gives 8.
        impl->server6 = make (std::max (8, impl->config.threads / 4)); // "localhost" mostly resolves to 127.0.0.1
        // IPv6 is optional: if the bind fails, the service runs on IPv4 alone.
        if (! impl->server6->bind_to_port ("::1", impl->port))
            impl->server6.reset();
    }

    if (impl->config.plainHttp)
    {
        impl->plainServer = std::make_unique<httplib::Server>();
        impl->installRoutes (*impl->plainServer, 8);
        impl->plainPort = impl->plainServer->bind_to_any_port (impl->config.host);
        if (impl->plainPort <= 0)
            return fail ("cannot listen for plain HTTP on " + impl->config.host);
        // Cleared before the thread starts. A value left from an earlier run would make stop()
        // believe that the loop had already ended.
        impl->plainListened = false;
        impl->plainThread = std::thread ([this]
                                         {
                                             impl->plainServer->listen_after_bind();
                                             impl->plainListened = true; });
    }

    impl->listened4 = false;
    impl->listened6 = false;
    impl->thread4 = std::thread ([this]
                                 {
                                     impl->server4->listen_after_bind();
                                     impl->listened4 = true; });
    if (impl->server6)
        impl->thread6 = std::thread ([this]
                                     {
                                         impl->server6->listen_after_bind();
                                         impl->listened6 = true; });
    // Waits up to about a second (200 times 5 ms) for the IPv4 loop to run, so that a caller can
    // normally connect as soon as start() returns.
    for (int i = 0; i < 200 && ! impl->server4->is_running(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    impl->running = true;
    return true;
}

void ContentService::stop()
{
    // Set first, so that handlers waiting in sleepUnlessStopping return early and do not hold up
    // the joins below.
    impl->stopping = true;
    // A listener's stop() does nothing until its loop runs, so a stop right after the start
    // waits for each loop to begin (or end) before it asks it to end.
    const auto stopListener = [] (httplib::Server* s, const std::thread& thread, const std::atomic<bool>& listened)
    {
        // A server that is bound but has no thread never begins its loop, so waiting for it would
        // not end.
        if (s == nullptr || ! thread.joinable())
            return;
        while (! listened && ! s->is_running())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        s->stop();
    };
    stopListener (impl->server4.get(), impl->thread4, impl->listened4);
    stopListener (impl->server6.get(), impl->thread6, impl->listened6);
    stopListener (impl->plainServer.get(), impl->plainThread, impl->plainListened);
    // Comes after the listeners were told to stop and before the joins, because a listen loop
    // returns only when its workers are done with their connections. The IPv4 and IPv6 listeners
    // share one port number, so one call serves both.
    if (impl->port > 0 && (impl->thread4.joinable() || impl->thread6.joinable()))
        Host::shutDownConnections (impl->port);
    if (impl->plainPort > 0 && impl->plainThread.joinable())
        Host::shutDownConnections (impl->plainPort);
    if (impl->plainThread.joinable())
        impl->plainThread.join();
    // The server is destroyed only after its thread has been joined, since the thread runs inside
    // it. The same order holds for the two HTTPS servers below.
    impl->plainServer.reset();
    // Zero makes plainBaseUrl() return an empty string again.
    impl->plainPort = 0;
    if (impl->thread4.joinable())
        impl->thread4.join();
    if (impl->thread6.joinable())
        impl->thread6.join();
    impl->server4.reset();
    impl->server6.reset();
    impl->running = false;
}

bool ContentService::isRunning() const { return impl->running; }
int ContentService::port() const { return impl->port; }
std::string ContentService::baseUrl() const { return "https://localhost:" + std::to_string (impl->port); }
std::string ContentService::versionUrl() const { return "https://127.0.0.1:" + std::to_string (impl->port); }
std::string ContentService::plainBaseUrl() const { return impl->plainPort > 0 ? "http://localhost:" + std::to_string (impl->plainPort) : std::string(); }
const Catalogue& ContentService::catalogue() const { return impl->catalogue; }
const ServiceConfig& ContentService::config() const { return impl->config; }

// Changes the working copy of the user, not the catalogue, and does nothing for an unknown name.
// Existing sessions stay in the table, and sessionUser refuses them for as long as the user is
// locked.
void ContentService::setUserLocked (const std::string& username, bool locked)
{
    std::lock_guard<std::mutex> l (impl->lock);
    for (auto& u : impl->users)
        if (Util::lower (u.username) == Util::lower (username))
            u.locked = locked;
}

// Existing sessions stay valid after a password change; expireSessions() ends them, for all users
// at once.
void ContentService::setUserPassword (const std::string& username, const std::string& password)
{
    std::lock_guard<std::mutex> l (impl->lock);
    for (auto& u : impl->users)
        if (Util::lower (u.username) == Util::lower (username))
            u.password = password;
}

void ContentService::expireSessions()
{
    std::lock_guard<std::mutex> l (impl->lock);
    impl->sessions.clear();
}

// Returns the "name=token" pair that cookieValue can read back from a Cookie header, or an empty
// string for an unknown user. A locked user gets one too, but sessionUser turns it down.
std::string ContentService::createSession (const std::string& username)
{
    auto user = impl->findUser (username);
    return user ? std::string (sessionCookie) + "=" + impl->newSession (*user) : std::string();
}

size_t ContentService::sessionCount() const
{
    std::lock_guard<std::mutex> l (impl->lock);
    return impl->sessions.size();
}

// An unknown product gives an empty list, the same as a product without files.
std::vector<ListedFile> ContentService::fileList (int productId, int revision)
{
    auto list = impl->listFiles (productId, revision);
    return list ? *list : std::vector<ListedFile>();
}

uint64_t ContentService::totalLength (int productId)
{
    uint64_t total = 0;
    for (auto& f : fileList (productId))
        total += f.size;
    return total;
}

std::string ContentService::fileBody (int productId, const std::string& name, int revision)
{
    const Product* p = impl->catalogue.findProduct (productId);
    if (p == nullptr)
    {
        // With an id that is not in the catalogue, the name is looked up among the automatic
        // downloads. The entry is wrapped in a temporary product with id 0, because body() takes
        // its seed from the product id and the file name.
        for (auto& a : impl->catalogue.autoDownloads)
            if (a.file.name == name)
            {
                Product holder;
                holder.files.push_back (a.file);
                auto src = impl->body (holder, 0, currentRevision);
                std::string out (src->size, '\0');
                src->read (0, reinterpret_cast<uint8_t*> (out.data()), out.size());
                return out;
            }
        return {};
    }
    for (size_t i = 0; i < p->files.size(); ++i)
        if (p->files[i].name == name)
        {
            auto src = impl->body (*p, i, revision);
            std::string out (src->size, '\0');
            src->read (0, reinterpret_cast<uint8_t*> (out.data()), out.size());
            return out;
        }
    return {};
}

std::string ContentService::fileUrlPath (int productId, const std::string& name)
{
    for (auto& f : fileList (productId))
        if (f.name == name)
            return f.urlPath;
    return {};
}

std::string ContentService::installerImage (int productId, int revision)
{
    // Can be dereferenced unchecked, as installer() returns an image even for an unknown id.
    return *impl->installer (productId, revision);
}

void ContentService::setInstallerSignature (int productId, InstallerSignature signature)
{
    {
        // The inner scope ends the lock before dropInstallerCaches takes it again. The new value
        // is stored before the caches are dropped, so the next build uses it. The two setters
        // below follow the same order.
        std::lock_guard<std::mutex> l (impl->lock);
        impl->signatures[productId] = signature;
    }
    impl->dropInstallerCaches (productId);
}

void ContentService::setInstallerBehaviour (int productId, const Json& behaviour)
{
    {
        std::lock_guard<std::mutex> l (impl->lock);
        // Replaces the earlier behaviour as a whole; keys from a previous call are not merged in.
        impl->behaviours[productId] = behaviour;
    }
    impl->dropInstallerCaches (productId);
}

void ContentService::setLatestAppVersion (const std::string& version)
{
    {
        std::lock_guard<std::mutex> l (impl->lock);
        impl->latestAppVersion = version;
    }
    // Id 0 is the application's installer, the only image that contains this version.
    impl->dropInstallerCaches (0);
}

void ContentService::setFileBaseUrl (const std::string& url)
{
    // No cache has to be dropped: the lists hold only paths, and fileUrl reads the base each time.
    std::lock_guard<std::mutex> l (impl->lock);
    impl->fileBaseUrl = url;
}

// Writes the current revision as folder/files/id/index, the same path that fileUrl appends to the
// base URL, so another web server can serve the folder. An empty id list means all products, and
// unknown ids are skipped. Files written before a failure stay on disk.
bool ContentService::materialise (const std::string& folder, const std::vector<int>& ids, std::string* error)
{
    std::vector<int> wanted = ids;
    if (wanted.empty())
        for (auto& [id, p] : impl->catalogue.products)
            wanted.push_back (id);
    std::vector<uint8_t> buffer (1 << 20);
    for (int id : wanted)
    {
        auto* p = impl->catalogue.findProduct (id);
        if (p == nullptr)
            continue;
        for (size_t i = 0; i < p->files.size(); ++i)
        {
            auto src = impl->body (*p, i, currentRevision);
            auto path = folder + "/files/" + std::to_string (id) + "/" + std::to_string (i);
            // The result of creating the folder is not looked at here; if it failed, the open
            // below fails and the error is reported there.
            std::error_code ec;
            fs::create_directories (fs::path (path).parent_path(), ec);
            std::ofstream out (path, std::ios::binary | std::ios::trunc);
            // Copies in pieces of up to 1 MiB, so large files need little memory: 2.5 MiB takes
            // reads of 1, 1 and 0.5 MiB. An empty body skips the loop and leaves an empty file.
            for (uint64_t off = 0; out && off < src->size;)
            {
                auto n = (size_t) std::min<uint64_t> (buffer.size(), src->size - off);
                src->read (off, buffer.data(), n);
                out.write (reinterpret_cast<const char*> (buffer.data()), (std::streamsize) n);
                off += n;
            }
            if (! out)
            {
                if (error != nullptr)
                    *error = "cannot write " + path;
                return false;
            }
        }
    }
    return true;
}

// Writes the files as an installation of the given revision would have them. Installers are left
// out, and names whose placeholder is not in the map are skipped without an error.
bool ContentService::writeInstalledFiles (int productId, const std::map<std::string, std::string>& placeholders, int revision, std::string* error)
{
    auto* p = impl->catalogue.findProduct (productId);
    auto list = impl->listFiles (productId, revision);
    if (p == nullptr || ! list)
    {
        if (error != nullptr)
            *error = "unknown product " + std::to_string (productId);
        return false;
    }
    for (auto& f : *list)
    {
        if (f.installer)
            continue;
        auto path = expand (f.name, placeholders);
        if (path.empty())
            continue;
        std::string bytes (f.size, '\0');
        impl->body (*p, (size_t) f.index, revision)->read (0, reinterpret_cast<uint8_t*> (bytes.data()), bytes.size());
        // The time is set after the content, because writing would replace it with the current
        // time.
        if (! PluginFiles::writeFile (path, bytes) || ! Host::setModificationTime (path, parseIsoTime (f.mtime)))
        {
            if (error != nullptr)
                *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

bool ContentService::writeInstalledPlugins (int productId, const std::string& vst2Folder, int revision)
{
    auto* p = impl->catalogue.findProduct (productId);
    if (p == nullptr)
        return false;
    auto version = revision == previousRevision && ! p->previousVersion.empty() ? p->previousVersion : p->version;
    std::set<std::string> formats;
    for (auto [key, name] : { std::pair { "HAS_VST2", "vst2" }, { "HAS_VST3", "vst3" }, { "HAS_AAX", "aax" }, { "HAS_CLAP", "clap" } })
        if (JsonRead::boolean (p->record, key))
            formats.insert (name);
    const bool bundle = p->installer.is_object() && JsonRead::boolean (p->installer, "vst3Bundle");
    // The file name is whatever follows the last slash; a path without one is used whole, because
    // npos + 1 wraps to 0.
    for (auto& t : PluginFiles::targets (Util::pluginNames (*p), formats, vst2Folder, bundle))
        if (! PluginFiles::writeFile (t.path, PluginFiles::makePluginFile (t.path.substr (t.path.find_last_of ('/') + 1), t.format, version)))
            return false;
    return true;
}

int ContentService::addFault (Fault fault) { return impl->faults.add (std::move (fault)); }
void ContentService::removeFault (int id) { impl->faults.remove (id); }
void ContentService::clearFaults() { impl->faults.clear(); }

std::vector<LoggedRequest> ContentService::requests() const { return impl->log.all(); }

// A plain text prefix, so "/files/1" also matches "/files/12/0"; end it with a slash to mean one
// product.
std::vector<LoggedRequest> ContentService::requestsTo (const std::string& prefix) const
{
    return impl->log.matching ([&] (const LoggedRequest& r)
                               { return r.path.compare (0, prefix.size(), prefix) == 0; });
}

void ContentService::clearRequests() { impl->log.clear(); }

std::vector<CrashUpload> ContentService::crashUploads() const
{
    std::lock_guard<std::mutex> l (impl->lock);
    return impl->crashes;
}

// Compares up to four parts as numbers, so "3.10" is newer than "3.9". Missing parts count as 0,
// which makes "3.1" equal to "3.1.0". Reading stops at the first part that is not a number:
// "3.x.5" counts as 3.0.0.0. Returns -1, 0 or 1.
int compareVersions (const std::string& a, const std::string& b)
{
    unsigned pa[4] = {}, pb[4] = {};
    std::sscanf (a.c_str(), "%u.%u.%u.%u", &pa[0], &pa[1], &pa[2], &pa[3]);
    std::sscanf (b.c_str(), "%u.%u.%u.%u", &pb[0], &pb[1], &pb[2], &pb[3]);
    for (int i = 0; i < 4; ++i)
        if (pa[i] != pb[i])
            return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

} // namespace TazuService
