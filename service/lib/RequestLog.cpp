/*
 * Keeps a bounded history of requests that is filled in stages: add() stores a request and returns
 * its sequence number, and the setters use that number to complete the entry later. Readers get
 * copies, so they can inspect them while new requests arrive.
 */
#include "RequestLog.h"

namespace TazuService
{

std::string LoggedRequest::header (const std::string& name) const
{
    // The lookup is case-sensitive and the stored names are lower case, so "Cookie" finds nothing.
    auto it = headers.find (name);
    return it == headers.end() ? std::string() : it->second;
}

std::string LoggedRequest::param (const std::string& name) const
{
    auto it = params.find (name);
    return it == params.end() ? std::string() : it->second;
}

bool LoggedRequest::hasParam (const std::string& name) const { return params.count (name) != 0; }

uint64_t RequestLog::add (LoggedRequest request)
{
    std::lock_guard<std::mutex> l (lock);
    // Numbered under the lock, so the order of the deque is also the order of the numbers.
    request.sequence = next++;
    entries.push_back (std::move (request));
    if (entries.size() > maxEntries)
        entries.pop_front();
    return entries.back().sequence;
}

void RequestLog::setStatus (uint64_t sequence, int status)
{
    std::lock_guard<std::mutex> l (lock);
    // Searches from the newest entry, as the request being completed is usually recent. A number
    // that was dropped or cleared is ignored.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->sequence == sequence)
        {
            it->status = status;
            return;
        }
}

void RequestLog::setFault (uint64_t sequence, const std::string& fault)
{
    std::lock_guard<std::mutex> l (lock);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->sequence == sequence)
        {
            it->fault = fault;
            return;
        }
}

void RequestLog::setBody (uint64_t sequence, const std::string& body, const std::multimap<std::string, std::string>& params)
{
    std::lock_guard<std::mutex> l (lock);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->sequence == sequence)
        {
            it->body = body;
            it->params = params;
            return;
        }
}

std::vector<LoggedRequest> RequestLog::all() const
{
    std::lock_guard<std::mutex> l (lock);
    return { entries.begin(), entries.end() };
}

std::vector<LoggedRequest> RequestLog::matching (const std::function<bool (const LoggedRequest&)>& predicate) const
{
    std::lock_guard<std::mutex> l (lock);
    std::vector<LoggedRequest> out;
    // The predicate runs with the lock held, so it must not call this log, or it would deadlock.
    for (auto& e : entries)
        if (predicate (e))
            out.push_back (e);
    return out;
}

void RequestLog::clear()
{
    std::lock_guard<std::mutex> l (lock);
    // The numbering goes on, so a late setter for a cleared request cannot hit a newer one.
    entries.clear();
}

} // namespace TazuService
