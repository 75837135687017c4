/*
 * Reads loosely typed JSON without exceptions: each typed reader looks its key up through member()
 * and converts what it finds, or returns the caller's fallback. A failed parse can go straight to
 * the readers, because a discarded value is not an object.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>

namespace TazuService
{

using Json = nlohmann::ordered_json;

/** Non-throwing readers for JSON members of a given type; a missing member or one of
    another type gives the default. */
namespace JsonRead
{
    // The pointer refers into j, so it is valid only while j lives unchanged. A member that is
    // JSON null gives a non-null pointer, and the typed readers then return their fallback.
    inline const Json* member (const Json& j, const char* key)
    {
        if (! j.is_object())
            return nullptr;
        auto it = j.find (key);
        return it == j.end() ? nullptr : &*it;
    }

    inline std::string string (const Json& j, const char* key, const std::string& fallback = {})
    {
        auto* m = member (j, key);
        if (m == nullptr)
            return fallback;
        if (m->is_string())
            return m->get_ref<const std::string&>();
        // Numbers and booleans become their JSON text, such as "1.5" or "true".
        if (m->is_number() || m->is_boolean())
            return m->dump();
        return fallback;
    }

    inline long long integer (const Json& j, const char* key, long long fallback = 0)
    {
        auto* m = member (j, key);
        if (m == nullptr)
            return fallback;
        if (m->is_number_integer() || m->is_number_unsigned())
            return m->get<long long>();
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        if (m->is_number_float())
            return static_cast<long long> (m->get<double>());
        if (m->is_string())
        {
            auto& s = m->get_ref<const std::string&>();
            char* end = nullptr;
            auto v = std::strtoll (s.c_str(), &end, 10);
            // Leading digits are enough: "12abc" gives 12, while "abc" consumes nothing and gives
            // the fallback.
            return end != s.c_str() ? v : fallback;
        }
        return fallback;
    }

    inline bool boolean (const Json& j, const char* key, bool fallback = false)
    {
        auto* m = member (j, key);
        if (m == nullptr)
            return fallback;
        if (m->is_boolean())
            return m->get<bool>();
        if (m->is_number())
            return m->get<double>() != 0;
        return fallback;
    }

    /** Parses text without throwing; a discarded value on error. */
    inline Json parse (const std::string& text)
    {
        return Json::parse (text, nullptr, false);
    }
} // namespace JsonRead

} // namespace TazuService
