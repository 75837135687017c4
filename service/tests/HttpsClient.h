#pragma once

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

namespace ServiceTest
{

/** A reply as libcurl received it; certificate and host verification are always on. */
struct Reply
{
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers; // lower-case names; repeated headers joined by ", "
    long httpVersion = 0;
    std::string error;

    std::string header (const std::string& name) const;
};

struct RequestOptions
{
    std::vector<std::string> headers; // "Name: value"
    std::string postBody; // POST when not empty
    bool post = false;
    long lowSpeedLimit = 0; // bytes per second, with lowSpeedTime seconds
    long lowSpeedTime = 0;
    long timeoutMs = 30000;
    bool http2 = false;
    bool decode = false; // accept every content encoding and decode it
    std::string caFile; // default: the test CA
};

Reply fetch (const std::string& url, const RequestOptions& options = {});

/** "tazu_session=..." from a reply's set-cookie header, ready for a Cookie header. */
std::string sessionCookie (const Reply& reply);

/** Signs in with the name and password; returns the "Cookie: ..." header line or empty. */
std::string signIn (const std::string& baseUrl, const std::string& username, const std::string& password);

std::string urlEncode (const std::string& text);

} // namespace ServiceTest
