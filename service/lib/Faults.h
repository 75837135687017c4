#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TazuService
{

/** A fault the service plays on matching requests. */
struct Fault
{
    enum class Body
    {
        normal,
        dropMidBody, // the connection closes after half of the body
        truncated, // a complete reply that carries only the first half of the body
        wrongCrc, // full size, one byte changed in the middle
        trickle // the body arrives at trickleBytesPerSecond
    };

    std::string path; // exact request path, or a prefix followed by "*"
    int status = 0; // answer with this HTTP status instead (403, 404, 500, ...)
    int delayMs = 0; // wait this long before answering
    Body body = Body::normal;
    int trickleBytesPerSecond = 20;
    int failFirst = 0; // the first N requests of each matching path fail (with status, 500 when 0)
    int times = -1; // how many matching requests the fault applies to; -1 means all
    // Answer with a redirect (status, 302 when 0) to this address; a trailing "*" stands
    // for the request's path and query ("http://localhost:8080*" moves the scheme and port).
    std::string redirectTo;
};

/** The active faults, matched in the order added. Any thread. */
class FaultTable
{
public:
    int add (Fault fault);
    void remove (int id);
    void clear();

    /** The fault that applies to this request, counting it; none when nothing matches. */
    std::optional<Fault> match (const std::string& path);

private:
    struct Entry
    {
        int id;
        Fault fault;
        int seen = 0;
        std::map<std::string, int> seenPerPath;
    };
    std::mutex lock;
    std::vector<Entry> entries;
    int nextId = 1;
};

} // namespace TazuService
