#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace TazuService
{

/** One request as the service received it. The body is kept (up to 64 KiB) so tests can
    assert exactly what a client sent; it lives in memory only and is never printed. */
struct LoggedRequest
{
    uint64_t sequence = 0;
    std::string method;
    std::string path; // decoded path
    std::string query; // the raw text after "?"
    std::map<std::string, std::string> headers; // lower-case names: cookie, user-agent, content-type, ...
    std::multimap<std::string, std::string> params; // query and form fields
    std::string body;
    std::string fault; // the fault played on it, if any
    int status = 0; // 0 until the reply was written
    std::string remoteAddress;

    std::string header (const std::string& lowerCaseName) const;
    std::string param (const std::string& name) const;
    bool hasParam (const std::string& name) const;
};

/** Every request, in arrival order (the oldest are dropped beyond 100,000). Any thread. */
class RequestLog
{
public:
    uint64_t add (LoggedRequest request);
    void setStatus (uint64_t sequence, int status);
    void setFault (uint64_t sequence, const std::string& fault);
    void setBody (uint64_t sequence, const std::string& body, const std::multimap<std::string, std::string>& params);
    std::vector<LoggedRequest> all() const;
    std::vector<LoggedRequest> matching (const std::function<bool (const LoggedRequest&)>& predicate) const;
    void clear();

private:
    mutable std::mutex lock;
    std::deque<LoggedRequest> entries; // the newest maxEntries
    static constexpr size_t maxEntries = 100000;
    uint64_t next = 1;
};

} // namespace TazuService
