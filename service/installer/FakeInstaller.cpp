// The fake installer the content service serves for plug-in products and for the
// application's own update. It reads its behaviour from the data appended to its own
// file (see service/README.md), records its command line, and writes versioned plug-in
// files into the plug-in folders.

#include "PluginFiles.h"
#include "SelfPath.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using Json = nlohmann::ordered_json;
using namespace TazuService;

namespace
{
// Both markers are 8 characters long, the length readConfig compares at the end of the data.
constexpr const char* configMagic = "TAZUINS1";
constexpr const char* signatureMagic = "TAZUSIG1";

// Returns the whole program file as bytes. If it can't be opened the result is empty, and
// readConfig then yields an empty object, so the defaults apply.
std::string readSelf()
{
    std::ifstream in (std::filesystem::u8path (ownProgramPath()), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The caller must make sure that four bytes exist at `at`. Bytes 01 02 00 00 give 0x0201 = 513;
// the unsigned cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
uint32_t littleEndian32 (const std::string& d, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char> (d[at + (size_t) i]);
    return v;
}

/** A Windows program's Authenticode certificate table (where its security directory
    points) and the zeros that aligned it, cut off; other data unchanged. */
void dropCertificateTable (std::string& data)
{
    // 0x40 bytes are the least that contain the four-byte header offset at 0x3c.
    if (data.size() < 0x40 || data.compare (0, 2, "MZ") != 0)
        return;
    const size_t pe = littleEndian32 (data, 0x3c);
    // Testing `pe` against the size first keeps the subtraction from wrapping. The 26 bytes are
    // the 24 before the optional header plus its two-byte magic. The explicit length 4 keeps the
    // zeros in the compared string.
    if (pe > data.size() || data.size() - pe < 26 || data.compare (pe, 4, std::string ("PE\0\0", 4)) != 0)
        return;
    const size_t optional = pe + 24;
    const auto magic = static_cast<unsigned char> (data[optional]) | (static_cast<unsigned char> (data[optional + 1]) << 8);
    // The data directories start 112 bytes into a 64-bit optional header (magic 0x20b) and 96 into
    // a 32-bit one. Security is entry 4 of 8 bytes each, so with `pe` = 128 a 64-bit program has
    // it at 152 + 112 + 32 = 296.
    const size_t security = optional + (magic == 0x20b ? 112 : 96) + 4 * 8;
    if (security + 8 > data.size())
        return;
    // Unlike the other directories, this one holds a file offset, so it can be used as a size
    // directly. Zero means there is no certificate.
    const size_t table = littleEndian32 (data, security);
    if (table == 0 || table > data.size())
        return;
    // Everything from the table on goes, then the zero padding before it. The config marker ends
    // in the character "1", so the trimming stops there and can't eat into it.
    data.resize (table);
    while (! data.empty() && data.back() == '\0')
        data.pop_back();
}

/** The appended behaviour: payload ends in config JSON, its 32-bit length and "TAZUINS1";
    a signed file has the 72-byte signature trailer after that, or, a Windows program, its
    Authenticode certificate table. */
Json readConfig (const std::string& self)
{
    std::string data = self;
    // The signature trailer is the outermost layer and must come off first, as the config is
    // recognised only when its marker is the very end of the data.
    if (data.size() >= 72 && data.compare (data.size() - 8, 8, signatureMagic) == 0)
        data.resize (data.size() - 72);
    dropCertificateTable (data);
    if (data.size() < 12 || data.compare (data.size() - 8, 8, configMagic) != 0)
        return Json::object();
    // The length stands just before the marker. In 1000 bytes with a 100-byte config, the length
    // is at 988 and the JSON runs from 888 to 987.
    uint32_t len = 0;
    for (int i = 3; i >= 0; --i)
        len = (len << 8) | static_cast<unsigned char> (data[data.size() - 12 + (size_t) i]);
    // A length greater than what precedes it would make the start offset below wrap around.
    if (len > data.size() - 12)
        return Json::object();
    // Bad JSON, or JSON that is not an object, becomes an empty object, because the value() calls
    // in main throw on other types.
    auto j = Json::parse (data.substr (data.size() - 12 - len, len), nullptr, false);
    return j.is_object() ? j : Json::object();
}

/** The switches: each argument with its double quotes removed; an argument with an open
    quote continues into the next ones (a quoted value split at its blanks). */
std::vector<std::string> switchesOf (const std::vector<std::string>& args)
{
    // The quote state carries over from one argument to the next: `/DIR="C:\My` followed by
    // `Files"` gives the single switch `/DIR=C:\My Files`.
    std::vector<std::string> out;
    std::string cur;
    bool open = false;
    for (auto& a : args)
    {
        // Puts back the blank at which the quoted value was split.
        if (open)
            cur += ' ';
        for (char c : a)
            if (c == '"')
                open = ! open;
            else
                cur += c;
        if (! open)
        {
            out.push_back (cur);
            cur.clear();
        }
    }
    // A quote that is never closed still yields the text gathered so far as a last switch.
    if (open)
        out.push_back (cur);
    return out;
}

std::string upper (std::string s)
{
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (auto& c : s)
        c = (char) std::toupper ((unsigned char) c);
    return s;
}

std::string envOr (const char* name, const std::string& fallback)
{
    const char* v = std::getenv (name);
    return v != nullptr && *v != 0 ? std::string (v) : fallback;
}

std::string logPath() { return envOr ("TAZU_INSTALLER_LOG", PluginFiles::dataHome() + "/Tazu/fake-installers.log"); }

void record (const Json& line)
{
    auto path = logPath();
    // writeFile empties its target, so it is pointed at a neighbouring file; used on the log
    // itself it would erase the earlier lines.
    PluginFiles::writeFile (path + ".touch", ""); // creates the folder
    std::remove ((path + ".touch").c_str());
    // Appends one line per event, so runs share one log. If the log can't be opened the event is
    // dropped and the run goes on.
    if (FILE* f = std::fopen (path.c_str(), "a"))
    {
        // Arguments may hold invalid UTF-8, on which dump() would throw by default; the handler
        // substitutes a replacement character.
        auto text = line.dump (-1, ' ', false, Json::error_handler_t::replace) + "\n";
        std::fwrite (text.data(), 1, text.size(), f);
        std::fclose (f);
    }
}

int integerSetting (const Json& config, const char* key, const char* envName, int fallback)
{
    // A non-empty environment variable wins over the config, and the config over the fallback.
    // Text that is not a number counts as 0 and still overrides the config.
    if (const char* v = std::getenv (envName); v != nullptr && *v != 0)
        return std::atoi (v);
    auto it = config.find (key);
    return it != config.end() && it->is_number() ? it->get<int>() : fallback;
}
} // namespace

int main (int argc, char** argv)
{
    const Json config = readConfig (readSelf());
    const std::string role = config.value ("role", std::string ("product"));
    const std::string version = config.value ("version", std::string ("1.0.0"));

    Json args = Json::array();
    std::vector<std::string> argList;
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
    {
        args.push_back (argv[i]);
        argList.push_back (argv[i]);
        commandLine += (i > 1 ? " " : "") + std::string (argv[i]);
    }

    bool verySilent = false, silent = false, suppressPrompt = false, hasDir = false, hasComponents = false;
    std::string dir;
    std::set<std::string> components;
    for (auto& token : switchesOf (argList))
    {
        // Switch names match in any case, while values are cut from the original token so that
        // paths and component names keep theirs. Unknown switches are ignored here but still
        // appear in the logged arguments.
        auto u = upper (token);
        if (u == "/VERYSILENT")
            verySilent = true;
        else if (u == "/SILENT")
            silent = true;
        else if (u == "/SP-")
            suppressPrompt = true;
        else if (u.rfind ("/DIR=", 0) == 0)
        {
            hasDir = true;
            dir = token.substr (5);
        }
        else if (u.rfind ("/COMPONENTS=", 0) == 0)
        {
            hasComponents = true;
            // Splits at commas and drops empty items: `vst2,,aax` gives two components. Case is
            // kept, so `VST3` does not match the lower-case format name later.
            std::stringstream ss (token.substr (12));
            for (std::string item; std::getline (ss, item, ',');)
                if (! item.empty())
                    components.insert (item);
        }
    }

    const int exitCode = integerSetting (config, "exitCode", "TAZU_FAKE_INSTALLER_EXIT_CODE", 0);
    const int delayMs = integerSetting (config, "delayMs", "TAZU_FAKE_INSTALLER_DELAY_MS", 0);
    const bool hang = integerSetting (config, "hang", "TAZU_FAKE_INSTALLER_HANG", 0) != 0;

    Json started = { { "event", "started" },
                     { "role", role },
                     { "productId", config.value ("productId", 0) },
                     { "displayName", config.value ("displayName", std::string()) },
                     { "version", version },
                     { "pid", (int) getpid() },
                     { "argv", args },
                     { "commandLine", commandLine },
                     { "verysilent", verySilent },
                     { "sp-", suppressPrompt } };
    if (hasDir)
        started["dir"] = dir;
    if (hasComponents)
        started["components"] = components;
    if (config.contains ("note"))
        started["note"] = config["note"];
    // Logged before any delay or hang, so a run that is killed while waiting still leaves its
    // start and arguments.
    record (started);

    int result = exitCode;
    Json written = Json::array();
    // Without a silent switch, code 3 replaces the configured exit code and no files are written.
    if (! verySilent && ! silent)
        result = 3; // an interactive run would wait for the user
    else
    {
        if (delayMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        // Never ends by itself, so a hanging run gets no "finished" line.
        while (hang)
            std::this_thread::sleep_for (std::chrono::seconds (1));

        // A configured non-zero exit code acts as a failed install: the delay still happens, but
        // nothing is written.
        if (result == 0 && role == "product")
        {
            std::set<std::string> formats;
            for (auto* f : { "vst2", "vst3", "aax", "clap" })
                if (config.value ("formats", Json::object()).value (f, false))
                    formats.insert (f);
            // Components can only narrow the configured formats, and CLAP is not subject to them.
            // With vst2 and clap configured, `/COMPONENTS=vst3` leaves just clap.
            if (hasComponents)
                for (auto* f : { "vst2", "vst3", "aax" })
                    if (components.count (f) == 0)
                        formats.erase (f);
            std::vector<std::string> names = config.value ("pluginFiles", std::vector<std::string>());
            // The folder from the command line applies to VST2 alone; the other formats go to
            // their common folders. An empty value counts as not given.
            const auto vst2 = hasDir && ! dir.empty() ? dir : PluginFiles::defaultVst2Folder();
            for (auto& t : PluginFiles::targets (names, formats, vst2, config.value ("vst3Bundle", false)))
            {
                auto base = t.path.substr (t.path.find_last_of ('/') + 1);
                if (! PluginFiles::writeFile (t.path, PluginFiles::makePluginFile (base, t.format, version)))
                {
                    // Stops at the first file that fails. Files written before it stay on disk and
                    // are listed in the final record.
                    result = 5;
                    break;
                }
                written.push_back (t.path);
            }
        }
        else if (result == 0 && role == "app")
        {
            auto path = PluginFiles::programFiles() + "/Tazu/Tazu Dorvo/version.txt";
            if (PluginFiles::writeFile (path, version + "\n"))
                written.push_back (path);
            else
                result = 5;
        }
    }

    // The logged exit code is the one returned, and `written` names just the files whose writing
    // succeeded.
    record ({ { "event", "finished" }, { "role", role }, { "productId", config.value ("productId", 0) }, { "pid", (int) getpid() }, { "exitCode", result }, { "written", written } });
    return result;
}
