/*
 * Registers the HTTP routes and handlers of the content service and turns their results into
 * replies. The pre-routing handler sees a request first: it logs it, looks for a matching fault
 * and leaves its findings in thread-locals, which the later steps on the same thread read. A route
 * then checks session and ownership where it needs them, and hands its result to serveJson,
 * serveText or serve. Most bodies end in serve, where body faults are applied while the bytes are
 * sent. State shared between requests, such as sessions, crashes and the latest version, is
 * reached under the lock.
 */
#include "ContentServiceImpl.h"
#include "Png.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <zlib.h>

namespace TazuService
{

namespace
{
    // What the pre-routing handler found out for the request its thread serves. Only
    // trivially destructible thread-locals: MinGW runs the destructors of thread-locals
    // after their storage was freed, which corrupts the heap when a server thread ends.
    struct BodyFault
    {
        // Tells a matched fault from none; serve looks at the other two fields only when this is
        // set.
        bool active = false;
        Fault::Body body = Fault::Body::normal;
        int trickleBytesPerSecond = 20;
    };
    thread_local BodyFault currentFault;
    // Number of the log entry for the request in progress. recordBody and the logger use it to
    // complete the entry that the pre-routing handler began, so they must run on the thread that
    // serves the request.
    thread_local uint64_t currentSequence = 0;
    thread_local bool acceptsGzip = false;

    /** gzip of a text reply; empty when zlib fails. */
    std::string gzip (const std::string& text)
    {
        z_stream z {};
        // Window bits 15 give the largest window (32 KiB), and adding 16 makes zlib write a gzip
        // header and trailer instead of its own.
        if (deflateInit2 (&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return {};
        // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take
        // the whole text. The surplus is cut off afterwards with total_out.
        std::string out (deflateBound (&z, (uLong) text.size()) + 32, '\0');
        z.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (text.data()));
        z.avail_in = (uInt) text.size();
        z.next_out = reinterpret_cast<Bytef*> (out.data());
        z.avail_out = (uInt) out.size();
        const bool ok = deflate (&z, Z_FINISH) == Z_STREAM_END;
        out.resize (z.total_out);
        deflateEnd (&z);
        return ok ? out : std::string();
    }

    // Gives the log one name per fault, in the order in which the pre-routing handler acts: a
    // redirect wins over a status, and a status over a body fault. A delay is named only when
    // nothing else is set, so 500 ms plus status 503 is logged as "status".
    const char* faultName (const Fault& f)
    {
        if (! f.redirectTo.empty())
            return "redirect";
        if (f.status != 0)
            return "status";
        switch (f.body)
        {
            case Fault::Body::dropMidBody:
                return "dropMidBody";
            case Fault::Body::truncated:
                return "truncated";
            case Fault::Body::wrongCrc:
                return "wrongCrc";
            case Fault::Body::trickle:
                return "trickle";
            case Fault::Body::normal:
                break;
        }
        return f.delayMs > 0 ? "delay" : "none";
    }

    Json error (const std::string& message) { return { { "status", "error" }, { "message", message } }; }

    // Takes the query from the undecoded request target, so that parseForm decodes it exactly
    // once. "/a?x=1" gives "x=1"; a target without "?" gives an empty string.
    std::string rawQuery (const httplib::Request& req)
    {
        auto q = req.target.find ('?');
        return q == std::string::npos ? std::string() : req.target.substr (q + 1);
    }

    // Merges query and form body, so a route can be called by GET or POST with the same code.
    // Values from both places are kept when a name occurs in both.
    std::multimap<std::string, std::string> requestParams (const httplib::Request& req)
    {
        auto params = Util::parseForm (rawQuery (req));
        // A multipart body is not form-encoded text; the library has already split it into
        // req.files.
        if (! req.is_multipart_form_data())
            for (auto& kv : Util::parseForm (req.body))
                params.insert (kv);
        return params;
    }

    // A missing field and an empty one both give an empty string, so callers cannot tell them
    // apart.
    std::string param (const std::multimap<std::string, std::string>& params, const std::string& name)
    {
        auto it = params.find (name);
        return it == params.end() ? std::string() : it->second;
    }

    Json listedFileJson (const ListedFile& f)
    {
        return { { "NAME", f.name }, { "MTIME", f.mtime }, { "SIZE", f.size }, { "CRC32C", f.crc32c } };
    }
} // namespace

// Keeps at most the first 65536 bytes of the body in the log, while the parsed parameters are
// stored whole.
void ContentService::Impl::recordBody (const httplib::Request& req, const std::multimap<std::string, std::string>& params)
{
    log.setBody (currentSequence, req.body.substr (0, 65536), params);
}

// Sets up a reply whose bytes are read from src piece by piece as the connection takes them, so a
// large file need not be in memory as a whole. The provider runs after this method has returned,
// which is why it captures src and the fault values by copy instead of reading the thread-local.
void ContentService::Impl::serve (httplib::Response& res, int status, const BodySource& src, const std::string& type)
{
    res.status = status;
    const auto fault = currentFault.active ? currentFault.body : Fault::Body::normal;
    const int rate = currentFault.active ? std::max (1, currentFault.trickleBytesPerSecond) : 0;
    const uint64_t half = src.size / 2;
    // With 1000 bytes, truncated announces 500 and sends 500, a complete reply with too short a
    // body. dropMidBody announces all 1000 but stops after 500, so the client sees the connection
    // break.
    const uint64_t declared = fault == Fault::Body::truncated ? half : src.size;
    // An empty body needs no provider. dropMidBody still takes the long way: it announces one
    // byte, because of the max below, and then fails at offset 0, so that even an empty body ends
    // in a broken transfer.
    if (declared == 0 && fault != Fault::Body::dropMidBody)
    {
        res.set_content ("", type);
        return;
    }
    // One buffer per reply (the provider is copied, the buffer shared by the copies).
    auto bufferOfReply = std::make_shared<std::vector<uint8_t>>();
    res.set_content_provider ((size_t) std::max<uint64_t> (declared, 1), type, [this, src, fault, rate, half, declared, bufferOfReply] (size_t offset, size_t length, httplib::DataSink& sink)
                              {
                                  // Returning false makes the library give up the reply and close
                                  // the connection. The check for stopping comes with every
                                  // portion, so a long download does not hold up the shutdown.
                                  if (stopping || (fault == Fault::Body::dropMidBody && offset >= half) || declared == 0)
                                      return false;
                                  auto& buffer = *bufferOfReply;
                                  // Allocated on the first call and reused for the following
                                  // portions. Its size caps one portion at 256 KiB; the library
                                  // calls again with the next offset until the announced length is
                                  // sent.
                                  if (buffer.empty())
                                      buffer.resize (256 * 1024);
                                  size_t n = std::min (length, buffer.size());
                                  // Cannot wrap around, since an offset at or beyond half has
                                  // already returned above.
                                  if (fault == Fault::Body::dropMidBody)
                                      n = (size_t) std::min<uint64_t> (n, half - offset);
                                  if (fault == Fault::Body::trickle)
                                  {
                                      // Five portions a second, each a fifth of the rate: 20 bytes
                                      // per second become 4 bytes every 200 ms. Below 5 the
                                      // division gives 0 and the minimum of one byte applies, so
                                      // the slowest real rate is about 5 bytes per second.
                                      n = std::min<size_t> (n, (size_t) std::max (1, rate / 5));
                                      if (! sleepUnlessStopping (200))
                                          return false;
                                  }
                                  src.read (offset, buffer.data(), n);
                                  // Changes the one byte at the middle of the body, in whichever
                                  // portion holds it. For 600000 bytes that is byte 300000; in a
                                  // portion starting at 262144 it has index 37856. The length
                                  // stays right, so only a checksum reveals the change.
                                  if (fault == Fault::Body::wrongCrc && half >= offset && half < offset + n)
                                      buffer[half - offset] ^= 0x5a;
                                  return sink.write (reinterpret_cast<const char*> (buffer.data()), n); });
}

// If gzip fails, the text goes out uncompressed and without the header. Body faults work on the
// bytes as sent, so for a compressed reply the middle is that of the gzip data.
void ContentService::Impl::serveText (httplib::Response& res, int status, std::string text, const std::string& type)
{
    // Text replies are compressed when the client accepts it, as the real service does.
    if (acceptsGzip && text.size() > 256)
        if (auto z = gzip (text); ! z.empty())
        {
            text = std::move (z);
            res.set_header ("Content-Encoding", "gzip");
        }
    BodySource src;
    // The text moves into shared ownership because the provider still needs it after this method
    // and the route have returned.
    src.bytes = std::make_shared<const std::string> (std::move (text));
    src.size = src.bytes->size();
    serve (res, status, src, type);
}

// Invalid UTF-8 in a string is replaced by the replacement character; the default handler of dump
// would throw instead.
void ContentService::Impl::serveJson (httplib::Response& res, const Json& j, int status)
{
    serveText (res, status, j.dump (2, ' ', false, Json::error_handler_t::replace), "application/json");
}

// The handlers capture this, so the Impl must outlive the server's use of them.
void ContentService::Impl::installRoutes (httplib::Server& server, int connectionThreads)
{
    // A kept-alive connection occupies a pool thread for as long as it is open, so the pool limits
    // how many clients are served at once. Requests for fewer than 8 threads are raised to 8.
    const int threads = std::max (8, connectionThreads);
    // The server takes ownership of the queue returned here and deletes it.
    server.new_task_queue = [threads]
    { return new httplib::ThreadPool ((size_t) threads); };
    server.set_keep_alive_max_count (100000);
    server.set_keep_alive_timeout (10);
    server.set_read_timeout (30);
    server.set_write_timeout (30);
    server.set_tcp_nodelay (true);

    server.set_pre_routing_handler ([this] (const httplib::Request& req, httplib::Response& res)
                                    {
        // The entry is added before any fault acts, so a request that is delayed or refused is in
        // the log too. Status, fault name and body are filled in later through its sequence
        // number.
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.path;
        entry.query = rawQuery (req);
        entry.remoteAddress = req.remote_addr;
        // Only headers that were sent get an entry, which keeps an absent header distinct from an
        // empty one.
        for (auto* h : { "cookie", "user-agent", "content-type", "content-length", "accept-encoding", "host", "range", "accept" })
            if (req.has_header (h))
                entry.headers[h] = req.get_header_value (h);
        entry.params = Util::parseForm (entry.query);
        acceptsGzip = req.get_header_value ("Accept-Encoding").find ("gzip") != std::string::npos;
        currentSequence = log.add (std::move (entry));
        const auto matched = faults.match (req.path);
        // Assigned for every request, also without a match: pool threads are reused, and a fault
        // left over from the previous request would otherwise spoil this one.
        currentFault = matched ? BodyFault { true, matched->body, matched->trickleBytesPerSecond } : BodyFault {};
        if (! matched)
            return httplib::Server::HandlerResponse::Unhandled;
        const Fault* fault = &*matched;
        log.setFault (currentSequence, faultName (*fault));
        // A reply given here leaves a request body unread: the connection cannot be reused.
        const auto length = req.get_header_value ("Content-Length");
        // Chunked bodies have no Content-Length, hence the second test. A length of "0" counts as
        // no body and leaves the connection reusable.
        if ((! length.empty() && length != "0") || req.has_header ("Transfer-Encoding"))
            res.set_header ("Connection", "close");
        // The delay comes first and can be combined with a redirect, a status or a body fault.
        // When the service stops during the wait, the request ends with 503 and its thread is
        // released.
        if (fault->delayMs > 0 && ! sleepUnlessStopping (fault->delayMs))
        {
            res.status = 503;
            return httplib::Server::HandlerResponse::Handled;
        }
        if (! fault->redirectTo.empty())
        {
            auto target = fault->redirectTo;
            // A trailing "*" stands for the requested path and query: target "X*" and request
            // "/auto/3?a=1" give "X/auto/3?a=1". Without it every matched request goes to the same
            // address.
            if (target.back() == '*')
            {
                target.pop_back();
                target += req.path;
                if (const auto query = rawQuery (req); ! query.empty())
                    target += "?" + query;
            }
            res.status = fault->status != 0 ? fault->status : 302;
            res.set_header ("Location", target);
            res.set_content ("", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The reply passes through serve, so a body fault set along with the status applies to
        // this error text as well.
        if (fault->status != 0)
        {
            serveJson (res, error ("HTTP " + std::to_string (fault->status)), fault->status);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Only a delay, already over, or a body fault is left here. The normal route runs, and
        // serve applies the body fault to its reply.
        return httplib::Server::HandlerResponse::Unhandled; });

    server.set_logger ([this] (const httplib::Request& req, const httplib::Response& res)
                       {
        // Runs once the reply has been written, so the logged status is the one the client was
        // sent.
        log.setStatus (currentSequence, res.status);
        if (config.printRequests)
            std::printf ("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status), std::fflush (stdout); });

    // Sign-in: form fields os, os-version, arch, username, password, avatar; a request
    // without a user name signs in with the session cookie.
    auto login = [this] (const httplib::Request& req, httplib::Response& res)
    {
        // Refusals are told by "status": "error" in the JSON and not by an HTTP error code passed
        // to serveJson.
        const auto appId = req.matches[1].str();
        const auto params = requestParams (req);
        // Recorded before any check, so refused sign-ins show up in the log with their fields.
        recordBody (req, params);
        if (appId != "dorvo")
            return serveJson (res, error ("Unknown application."));

        const auto username = param (params, "username");
        const auto password = param (params, "password");
        std::optional<User> user;
        std::string token;
        if (! username.empty())
        {
            user = findUser (username);
            if (! user)
                return serveJson (res, error ("There is no account for this e-mail address."));
            // Tested before the password, so a locked account gets this message whatever password
            // was given.
            if (user->locked)
                return serveJson (res, error ("This account is locked. Please contact Tazu support."));
            if (password.empty())
                return serveJson (res, error ("Please enter your password."));
            if (! Util::equalsConstantTime (password, user->password))
                return serveJson (res, error ("The password is not correct."));
            token = newSession (*user);
        }
        else
        {
            // Without a user name the existing token is kept and sent back below, which renews the
            // cookie without opening a new session.
            token = cookieValue (req, sessionCookie);
            user = sessionUser (req);
            if (! user)
            {
                // Only chooses the message: the token is looked up once more to see whether it
                // belongs to a locked account. The lock covers just the map access and is released
                // before findUser is called.
                std::string name;
                {
                    std::lock_guard<std::mutex> l (lock);
                    if (auto it = sessions.find (token); it != sessions.end())
                        name = it->second;
                }
                if (auto known = name.empty() ? std::nullopt : findUser (name); known && known->locked)
                    return serveJson (res, error ("This account is locked. Please contact Tazu support."));
                return serveJson (res, error ("Your session has expired. Please sign in again."));
            }
        }

        Json reply = { { "status", "success" } };
        reply["credentials_" + appId + "_json"] = { { "username", user->username },
                                                    { "firstname", user->firstname },
                                                    { "fullname", user->fullname } };
        // "%" binds tighter than "^": the hash is first reduced below 0xffffff and then mixed with
        // the constant, so the colour stays within 24 bits. Lower-casing makes it independent of
        // how the name is capitalised.
        auto avatar = picture (0x2a6fdb ^ (uint32_t) std::hash<std::string>() (Util::lower (user->username)) % 0xffffff);
        // The client sends the MD5 of the picture it has, and the PNG is included only when that
        // differs. A client that sends no avatar field therefore gets the picture.
        if (param (params, "avatar") != Util::md5Hex (*avatar))
            reply["avatar_png"] = Util::base64 (*avatar);
        // Set after both ways of signing in, so each success extends the cookie to 30 days
        // (2592000 seconds) from now.
        res.set_header ("Set-Cookie", std::string (sessionCookie) + "=" + token + "; expires=" + Util::httpDate (std::time (nullptr) + 30 * 86400) + "; Path=/; Secure; HttpOnly");
        serveJson (res, reply);
    };
    server.Get ("/login/([^/]+)/", login);
    server.Post ("/login/([^/]+)/", login);

    server.Get ("/logout/", [this] (const httplib::Request& req, httplib::Response& res)
                {
        // Erasing an unknown token does nothing, so signing out succeeds without a session too.
        // The date in the past makes the client drop its cookie.
        auto token = cookieValue (req, sessionCookie);
        {
            std::lock_guard<std::mutex> l (lock);
            sessions.erase (token);
        }
        res.set_header ("Set-Cookie", std::string (sessionCookie) + "=deleted; expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/");
        serveJson (res, { { "status", "success" } }); });

    // Builds the catalogue as this user may see it, grouped by family and then by category.
    // Expired products appear only with includeExpired=1.
    server.Get ("/products/owned/", [this] (const httplib::Request& req, httplib::Response& res)
                {
        auto user = sessionUser (req);
        if (! user)
            return serveJson (res, error ("Not signed in."), 403);
        const bool includeExpired = param (requestParams (req), "includeExpired") == "1";
        Json doc = { { "families", Json::array() }, { "familyNames", Json::object() }, { "categories", Json::object() },
                     { "data", Json::object() } };
        for (auto& f : catalogue.families)
        {
            // Each listed category starts as an empty array, so it is present in the reply even
            // when the user owns nothing in it.
            Json byCategory = Json::object();
            int count = 0;
            for (auto& cat : f.categories)
                byCategory[cat] = Json::array();
            for (int id : f.products)
            {
                auto* p = catalogue.findProduct (id);
                if (p == nullptr || ! catalogue.owns (*user, id) || (p->expired && ! includeExpired))
                    continue;
                // A category missing from the family's list is created by this access and appears
                // in "data", though not in "categories".
                byCategory[p->category].push_back (p->record);
                ++count;
            }
            // A family without a visible product is left out of all four parts of the reply, which
            // keeps their keys in step.
            if (count == 0)
                continue;
            doc["families"].push_back (f.key);
            doc["familyNames"][f.key] = f.name;
            doc["categories"][f.key] = f.categories;
            doc["data"][f.key] = byCategory;
        }
        // The URL holds the position in autoDownloads, and the /auto/ route uses the number as an
        // index into the same list.
        Json autos = Json::array();
        for (size_t i = 0; i < catalogue.autoDownloads.size(); ++i)
            autos.push_back ({ { "NAME", catalogue.autoDownloads[i].file.name },
                               { "URL", requestBase (req) + "/auto/" + std::to_string (i) } });
        doc["auto-downloads"] = autos;
        doc["delete-list"] = catalogue.deleteList;
        doc["rename-list"] = catalogue.renameList;
        serveJson (res, doc); });

    // Product details: the file list without URLs plus the catalogue stamp it was made for.
    server.Get (R"(/products/list/([^/]+)/([0-9]+)\.json)", [this] (const httplib::Request& req, httplib::Response& res)
                {
        auto user = sessionUser (req);
        if (! user)
            return serveJson (res, error ("Not signed in."), 403);
        const int id = std::atoi (req.matches[2].str().c_str());
        auto* p = catalogue.findProduct (id);
        // An unknown product is answered with 404 before ownership is tested, so owns is asked
        // only about products that exist.
        if (req.matches[1].str() != "windows" || p == nullptr)
            return serveJson (res, error ("Unknown product."), 404);
        if (! catalogue.owns (*user, id))
            return serveJson (res, error ("You do not own this product."), 403);
        auto list = listFiles (id, currentRevision);
        Json files = Json::array();
        uint64_t total = 0;
        for (auto& f : *list)
        {
            files.push_back (listedFileJson (f));
            total += f.size;
        }
        serveJson (res, { { "PRODUCT_ID", p->id }, { "DISPLAY_NAME", p->displayName }, { "VERSION", p->version },
                          { "description", p->description }, { "last_modification", p->lastModification },
                          { "files", files }, { "total_length", total } }); });

    // File list with download URLs, keyed by the files' CRC-32C.
    server.Get ("/products/urls/([^/]+)/([^/]+)/([0-9]+)/", [this] (const httplib::Request& req, httplib::Response& res)
                {
        auto user = sessionUser (req);
        if (! user)
            return serveJson (res, error ("Not signed in."), 403);
        const int id = std::atoi (req.matches[3].str().c_str());
        auto* p = catalogue.findProduct (id);
        if (req.matches[2].str() != "windows" || p == nullptr)
            return serveJson (res, error ("Unknown product."), 404);
        if (! catalogue.owns (*user, id))
            return serveJson (res, error ("You do not own this product."), 403);
        auto list = listFiles (id, currentRevision);
        Json urls = Json::object(), files = Json::array();
        uint64_t total = 0;
        for (auto& f : *list)
        {
            // The keys are the decimal CRC-32C values, matching CRC32C in "files". Files with
            // equal checksums share one key, which keeps the URL of the last one.
            urls[std::to_string (f.crc32c)] = fileUrl (req, id, f.index);
            files.push_back (listedFileJson (f));
            total += f.size;
        }
        serveJson (res, { { "urls", urls }, { "files", files }, { "total_length", total } }); });

    // File bodies: the URL carries its own token, the client sends no cookie here.
    server.Get ("/files/([0-9]+)/([0-9]+)", [this] (const httplib::Request& req, httplib::Response& res)
                {
        const int id = std::atoi (req.matches[1].str().c_str());
        const int index = std::atoi (req.matches[2].str().c_str());
        // The token is computed for exactly this product and index, so it opens no other file. It
        // is checked before the lookup, so a caller without it gets 403 whether or not the file
        // exists.
        if (! Util::equalsConstantTime (req.get_param_value ("t"), fileToken (id, index)))
            return serveText (res, 403, "Forbidden\n", "text/plain");
        auto* p = catalogue.findProduct (id);
        auto src = p != nullptr ? body (*p, (size_t) index, currentRevision) : std::nullopt;
        if (! src)
            return serveText (res, 404, "Not found\n", "text/plain");
        // Sent through serve and not serveText, so file bodies are never gzip-compressed and the
        // client can check the bytes as they arrive.
        serve (res, 200, *src, "application/octet-stream"); });

    // Artwork: "<id>_<name>_<stamp>.png" logos, "-screen" screenshots, ".svg" word marks.
    server.Get ("/logos/([0-9]+)_([^/]*)", [this] (const httplib::Request& req, httplib::Response& res)
                {
        // Only the number picks the product; of the rest, just the ".svg" ending and "-screen_"
        // matter. "12_abc_7.png" and "12_xyz_8.png" give the same logo.
        auto* p = catalogue.findProduct (std::atoi (req.matches[1].str().c_str()));
        if (p == nullptr)
            return serveText (res, 404, "Not found\n", "text/plain");
        const auto name = req.matches[2].str();
        // The length test keeps the start position of compare from wrapping around for short
        // names.
        if (name.size() > 4 && name.compare (name.size() - 4, 4, ".svg") == 0)
            return serveText (res, 200, makeWordmarkSvg (p->displayName), "image/svg+xml");
        BodySource src;
        if (name.find ("-screen_") != std::string::npos)
            src.bytes = std::make_shared<const std::string> (makePng (Util::colourOf (*p), 552, 276));
        else
            src.bytes = picture (Util::colourOf (*p));
        src.size = src.bytes->size();
        serve (res, 200, src, "image/png"); });

    server.Get ("/auto/([0-9]+)", [this] (const httplib::Request& req, httplib::Response& res)
                {
        const auto index = (size_t) std::atoi (req.matches[1].str().c_str());
        if (index >= catalogue.autoDownloads.size())
            return serveText (res, 404, "Not found\n", "text/plain");
        // body works on a product's file list, so the single file is wrapped in a temporary
        // product and asked for as index 0.
        Product holder;
        holder.files.push_back (catalogue.autoDownloads[index].file);
        serve (res, 200, *body (holder, 0, currentRevision), "application/octet-stream"); });

    // Application update: "version" and "url_win" when a newer version exists.
    server.Get ("/update/([^/]+)/", [this] (const httplib::Request& req, httplib::Response& res)
                {
        // Copied under the lock because the version can be changed while the service runs; the
        // comparisons then both use the same value.
        std::string latest;
        {
            std::lock_guard<std::mutex> l (lock);
            latest = latestAppVersion;
        }
        const auto asked = req.matches[1].str();
        // When nothing newer exists, the client's own version is returned without a URL. Asked for
        // 1.3 with 1.2 as the latest, the reply says 1.3.
        Json reply = { { "version", compareVersions (latest, asked) > 0 ? latest : asked } };
        if (compareVersions (latest, asked) > 0)
            reply["url_win"] = requestBase (req) + "/downloads/dorvo/Tazu%20Dorvo%20Setup.exe";
        serveJson (res, reply); });

    server.Get ("/downloads/dorvo/([^/]+)", [this] (const httplib::Request&, httplib::Response& res)
                {
        BodySource src;
        // The file name in the path is not looked at: each name below this folder gives the
        // installer of the current revision.
        src.bytes = installer (0, currentRevision);
        src.size = src.bytes->size();
        serve (res, 200, src, "application/octet-stream"); });

    // Crash upload: multipart fields product, platform, version, userID and the file "files".
    server.Post ("/crash/", [this] (const httplib::Request& req, httplib::Response& res)
                 {
        CrashUpload upload;
        upload.cookie = req.get_header_value ("Cookie");
        // The library puts plain fields and uploads in the same map; a file name marks an upload.
        // Uploads not named "files" are ignored, and of several "files" parts the last one counts.
        for (auto& [name, part] : req.files)
        {
            if (! part.filename.empty())
            {
                if (name == "files")
                {
                    upload.fileName = part.filename;
                    upload.contentType = part.content_type;
                    upload.data = part.content;
                }
            }
            else
                upload.fields[name] = part.content;
        }
        std::multimap<std::string, std::string> fields (upload.fields.begin(), upload.fields.end());
        recordBody (req, fields);
        if (upload.data.empty() || upload.fields["product"].empty())
            return serveJson (res, error ("No crash report received."));
        // Writing to disk is optional. The report is kept in memory in either case.
        if (! config.crashFolder.empty())
        {
            std::error_code ec;
            std::filesystem::create_directories (config.crashFolder, ec);
            // Path separators and other special characters become "_", so the name stays a single
            // component inside the crash folder: "a/b c.dmp" turns into "a_b_c.dmp".
            std::string safe;
            for (char c : upload.fileName)
                safe += (std::isalnum ((unsigned char) c) || c == '.' || c == '-' || c == '_') ? c : '_';
            std::lock_guard<std::mutex> l (lock);
            std::ofstream out (config.crashFolder + "/" + std::to_string (crashes.size() + 1) + "-" + safe, std::ios::binary);
            out.write (upload.data.data(), (std::streamsize) upload.data.size());
        }
        {
            std::lock_guard<std::mutex> l (lock);
            crashes.push_back (upload);
        }
        serveJson (res, { { "status", "success" } }); });

    // Version history (Markdown) by family key and version.
    auto versions = [this] (const httplib::Request& req, httplib::Response& res)
    {
        const auto params = requestParams (req);
        recordBody (req, params);
        // The family is lower-cased before the lookup, so only lower-case keys of versionHistories
        // can be found. A version field is logged but does not narrow the text.
        auto it = catalogue.versionHistories.find (Util::lower (param (params, "family")));
        if (it == catalogue.versionHistories.end())
            return serveText (res, 404, "", "text/markdown; charset=utf-8");
        serveText (res, 200, it->second, "text/markdown; charset=utf-8");
    };
    server.Post ("/version/", versions);
    server.Get ("/version/", versions);
}

} // namespace TazuService
