/*
 * Picks the fault for a request by walking the entries in the order added, under one mutex, and
 * counts each use in the entry it picks. Callers get a copy, so a later removal does not affect a
 * request already being answered.
 */
#include "Faults.h"

#include <algorithm>

namespace TazuService
{

namespace
{
    bool pathMatches (const std::string& pattern, const std::string& path)
    {
        if (! pattern.empty() && pattern.back() == '*')
            return path.compare (0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
        return pattern == path;
    }
} // namespace

int FaultTable::add (Fault fault)
{
    std::lock_guard<std::mutex> l (lock);
    entries.push_back ({ nextId, std::move (fault), 0, {} });
    return nextId++;
}

void FaultTable::remove (int id)
{
    std::lock_guard<std::mutex> l (lock);
    entries.erase (std::remove_if (entries.begin(), entries.end(), [id] (auto& e)
                                   { return e.id == id; }),
                   entries.end());
}

void FaultTable::clear()
{
    std::lock_guard<std::mutex> l (lock);
    entries.clear();
}

std::optional<Fault> FaultTable::match (const std::string& path)
{
    std::lock_guard<std::mutex> l (lock);
    for (auto& e : entries)
    {
        if (! pathMatches (e.fault.path, path))
            continue;
        // A used-up fault is passed over, so a later entry can still match.
        if (e.fault.times >= 0 && e.seen >= e.fault.times)
            continue;
        ++e.seen;
        Fault f = e.fault;
        if (f.failFirst > 0)
        {
            // With failFirst = 2 the counter reads 0 and 1 for the failing tries and 2 for the
            // third. That pass still counts towards times, and later entries are not tried.
            if (e.seenPerPath[path]++ >= f.failFirst)
                return std::nullopt; // the first tries of this path failed; this one goes through
            if (f.status == 0)
                f.status = 500;
        }
        return f;
    }
    return std::nullopt;
}

} // namespace TazuService
