/*
 * Makes single blocking HTTPS requests through libcurl and gathers each outcome in a Reply. fetch
 * uses a new handle per call, which onBody and onHeader fill the reply from, so no connection or
 * cookie carries over between calls. signIn posts encoded credentials through fetch, lets
 * sessionCookie cut the cookie out of the reply, and returns a header line for later requests.
 */
#include "HttpsClient.h"
#include "testing/TestService.h"

#include <algorithm>
#include <cctype>

namespace ServiceTest
{

namespace
{
    // libcurl may deliver one body in many pieces, hence the append. A return value other than the
    // full byte count aborts the transfer.
    size_t onBody (char* data, size_t size, size_t n, void* user)
    {
        static_cast<std::string*> (user)->append (data, size * n);
        return size * n;
    }

    size_t onHeader (char* data, size_t size, size_t n, void* user)
    {
        auto& headers = *static_cast<std::map<std::string, std::string>*> (user);
        std::string line (data, size * n);
        auto colon = line.find (':');
        // The status line and the blank line that ends the headers have no colon and are passed
        // over.
        if (colon != std::string::npos)
        {
            auto name = line.substr (0, colon);
            // Folding the case lets one key match however the server writes the name.
            // Reply::header does not fold, so callers must ask in lower case.
            std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char c)
                            { return (char) std::tolower (c); });
            auto value = line.substr (colon + 1);
            value.erase (0, value.find_first_not_of (' '));
            // When only line ends are left, the search gives npos and npos + 1 wraps to 0, which
            // erases the whole value.
            value.erase (value.find_last_not_of ("\r\n") + 1);
            auto& slot = headers[name];
            slot = slot.empty() ? value : slot + ", " + value;
        }
        return size * n;
    }
} // namespace

// A missing header and one with an empty value both give an empty string.
std::string Reply::header (const std::string& name) const
{
    auto it = headers.find (name);
    return it == headers.end() ? std::string() : it->second;
}

Reply fetch (const std::string& url, const RequestOptions& options)
{
    Reply reply;
    CURL* curl = curl_easy_init();
    // libcurl writes here during the transfer, so the buffer must outlive the handle's use.
    // Zeroed, it gives an empty error after a success.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist* list = nullptr;
    for (auto& h : options.headers)
        list = curl_slist_append (list, h.c_str());
    const auto ca = options.caFile.empty() ? TazuService::TestService::caFile() : options.caFile;
    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt (curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt (curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt (curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, options.timeoutMs);
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, "curl/" LIBCURL_VERSION);
    curl_easy_setopt (curl, CURLOPT_HTTP_VERSION, options.http2 ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_1);
    if (options.decode)
        curl_easy_setopt (curl, CURLOPT_ACCEPT_ENCODING, "");
    // A lowSpeedLimit has no effect unless lowSpeedTime is set too.
    if (options.lowSpeedTime > 0)
    {
        curl_easy_setopt (curl, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedLimit);
        curl_easy_setopt (curl, CURLOPT_LOW_SPEED_TIME, options.lowSpeedTime);
    }
    // The post flag makes a POST with an empty body possible.
    if (options.post || ! options.postBody.empty())
    {
        curl_easy_setopt (curl, CURLOPT_POST, 1L);
        curl_easy_setopt (curl, CURLOPT_POSTFIELDS, options.postBody.c_str());
        curl_easy_setopt (curl, CURLOPT_POSTFIELDSIZE, (long) options.postBody.size());
    }
    reply.code = curl_easy_perform (curl);
    // Stays 0 when no response arrived, so code has to be read along with it.
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo (curl, CURLINFO_HTTP_VERSION, &reply.httpVersion);
    reply.error = errorBuffer;
    curl_slist_free_all (list);
    curl_easy_cleanup (curl);
    return reply;
}

// For example, "tazu_session=abc; Path=/" gives "tazu_session=abc". Without a semicolon the rest
// of the header is taken.
std::string sessionCookie (const Reply& reply)
{
    auto sc = reply.header ("set-cookie");
    auto at = sc.find ("tazu_session=");
    if (at == std::string::npos)
        return {};
    return sc.substr (at, sc.find (';', at) - at);
}

// Works byte by byte, so a UTF-8 character becomes several escapes. A slash, 0x2F, splits into 2
// and 15 and gives "%2F".
std::string urlEncode (const std::string& text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum (c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += (char) c;
        else
        {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    return out;
}

std::string signIn (const std::string& baseUrl, const std::string& username, const std::string& password)
{
    RequestOptions o;
    o.postBody = "os=win&os-version=10.0.19045&arch=x64&username=" + urlEncode (username) + "&password=" + urlEncode (password);
    auto r = fetch (baseUrl + "/login/dorvo/", o);
    auto cookie = sessionCookie (r);
    return cookie.empty() ? std::string() : "Cookie: " + cookie;
}

} // namespace ServiceTest
