/*
 * Helpers for the service: hashes and random tokens as hex text, form parsing, date formatting,
 * and values derived from a product's record. They keep no state of their own, and malformed text
 * is mostly carried over or skipped instead of raising an error. parseForm splits first and
 * decodes each part afterwards.
 */
#include "ContentServiceImpl.h"
#include "ServiceHost.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace TazuService::Util
{

std::string hex (const unsigned char* data, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve (n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string randomHex (size_t bytes)
{
    std::vector<unsigned char> buf (bytes);
    if (RAND_bytes (buf.data(), (int) bytes) != 1)
        for (auto& b : buf) // RAND_bytes does not fail on Linux; this only keeps the result defined
            b = (unsigned char) std::rand();
    return hex (buf.data(), bytes);
}

std::string md5Hex (const std::string& data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest (data.data(), data.size(), md, &n, EVP_md5(), nullptr);
    return hex (md, n);
}

std::string base64 (const std::string& data)
{
    // Every 3 bytes, or part of them, become 4 characters, plus one for the terminating zero that
    // EVP_EncodeBlock writes. Five bytes need 8 + 1; the resize below drops the zero.
    std::string out (4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock (reinterpret_cast<unsigned char*> (out.data()),
                             reinterpret_cast<const unsigned char*> (data.data()),
                             (int) data.size());
    out.resize ((size_t) std::max (0, n));
    return out;
}

std::string hmacHex (const std::string& key, const std::string& text)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC (EVP_sha256(), key.data(), (int) key.size(), reinterpret_cast<const unsigned char*> (text.data()), text.size(), md, &n);
    // Only the first 16 of the 32 bytes are used, which gives 32 hex digits.
    return hex (md, std::min<unsigned> (n, 16));
}

bool equalsConstantTime (const std::string& a, const std::string& b)
{
    // Comparing digests gives both sides the same length, so the comparison does not stop early at
    // a difference in length or content.
    unsigned char da[32], db[32];
    unsigned int n = 0;
    EVP_Digest (a.data(), a.size(), da, &n, EVP_sha256(), nullptr);
    EVP_Digest (b.data(), b.size(), db, &n, EVP_sha256(), nullptr);
    return CRYPTO_memcmp (da, db, sizeof (da)) == 0;
}

std::string lower (std::string s)
{
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c)
                    { return (char) std::tolower (c); });
    return s;
}

std::string httpDate (int64_t seconds)
{
    std::time_t t = (std::time_t) seconds;
    const std::tm tm = Host::utcTime (t);
    // Fixed English names, as HTTP dates require; strftime would follow the locale.
    static const char* days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
    static const char* months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char buf[64];
    std::snprintf (buf, sizeof (buf), "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

namespace
{
    std::string decode (const std::string& s)
    {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i)
        {
            // An incomplete or invalid escape is kept as it stands: "100%" stays "100%", while
            // "%41" becomes "A".
            if (s[i] == '+')
                out += ' ';
            else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit ((unsigned char) s[i + 1])
                     && std::isxdigit ((unsigned char) s[i + 2]))
            {
                out += (char) std::stoi (s.substr (i + 1, 2), nullptr, 16);
                i += 2;
            }
            else
                out += s[i];
        }
        return out;
    }
} // namespace

std::multimap<std::string, std::string> parseForm (const std::string& text)
{
    std::multimap<std::string, std::string> out;
    size_t start = 0;
    // The "<=" lets the last piece through; the start then moves past the end and stops the loop.
    while (start <= text.size())
    {
        auto end = text.find ('&', start);
        if (end == std::string::npos)
            end = text.size();
        auto pair = text.substr (start, end - start);
        if (! pair.empty())
        {
            auto eq = pair.find ('=');
            // Splits at the first "=" and decodes after that, so escaped separators stay in the
            // value: "a=1%262" gives "1&2". A name without "=" gets an empty value.
            out.emplace (decode (pair.substr (0, eq)), eq == std::string::npos ? std::string() : decode (pair.substr (eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

std::vector<std::string> pluginNames (const Product& p)
{
    std::vector<std::string> names;
    auto text = JsonRead::string (p.record, "PLUGIN_FILES");
    size_t start = 0;
    while (start <= text.size())
    {
        auto end = text.find (',', start);
        if (end == std::string::npos)
            end = text.size();
        auto piece = text.substr (start, end - start);
        // For a piece of blanks only, npos makes this erase everything, and the next line then has
        // nothing left to cut.
        piece.erase (0, piece.find_first_not_of (" \t"));
        piece.erase (piece.find_last_not_of (" \t") + 1);
        if (! piece.empty())
            names.push_back (piece);
        start = end + 1;
    }
    // Without listed names the family key serves as the name, with a capital first letter: "abCD"
    // becomes "Abcd".
    if (names.empty() && ! p.familyKey.empty())
        names.push_back (std::string (1, (char) std::toupper ((unsigned char) p.familyKey[0])) + lower (p.familyKey.substr (1)));
    return names;
}

uint32_t colourOf (const Product& p)
{
    auto text = JsonRead::string (p.record, "PRIMARY_COLOR");
    uint32_t v = 0;
    int digits = 0;
    for (char c : text)
        if (std::isxdigit ((unsigned char) c))
        {
            // Other characters, such as a leading "#", are skipped: "#1a2b3c" gives 0x1a2b3c. With
            // more than six digits, the mask below keeps the last six.
            v = (v << 4) | (uint32_t) std::stoi (std::string (1, c), nullptr, 16);
            ++digits;
        }
    return digits > 0 ? (v & 0xffffff) : 0x505254;
}

} // namespace TazuService::Util
