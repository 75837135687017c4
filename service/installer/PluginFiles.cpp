/*
 * Works out where a plug-in's files belong, builds their contents with a version inside, and
 * writes them. `targets` combines names and formats into paths below folders that come from
 * environment variables, with fallbacks under `dataHome`. `makePluginFile` packs a dotted version
 * into two 32-bit words and hands them to `pluginImage`; `readVersion` looks for such words behind
 * a signature in a file's bytes. The environment is read anew on each call, so a changed variable
 * takes effect at once.
 */
#include "PluginFiles.h"

#include "PluginImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace TazuService::PluginFiles
{

namespace
{
    std::string env (const char* name)
    {
        const char* v = std::getenv (name);
        return v != nullptr ? std::string (v) : std::string();
    }

    uint32_t get32 (const std::string& s, size_t at)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char> (s[at + (size_t) i]);
        return v;
    }
} // namespace

uint32_t fixedFileInfoSignature()
{
    // Volatile keeps the compiler from folding the halves into one constant, so the full signature
    // needn't appear in this program's own code, where a scan for it could match.
    static volatile uint32_t high = 0xFEEF, low = 0x04BD;
    return (high << 16) | low;
}

void put32 (std::string& out, uint32_t v)
{
    // Writes the lowest byte first, the order get32 reads: 0x0201 becomes 01 02 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char> ((v >> (8 * i)) & 0xff);
}

std::string makePluginFile (const std::string& name, const std::string& format, const std::string& version)
{
    // Parts the text lacks stay 0, and each is cut to 16 bits. "3.1.8" gives `ms` = 0x00030001 and
    // `ls` = 0x00080000.
    unsigned parts[4] = {};
    std::sscanf (version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const uint32_t ms = ((parts[0] & 0xffff) << 16) | (parts[1] & 0xffff);
    const uint32_t ls = ((parts[2] & 0xffff) << 16) | (parts[3] & 0xffff);
    return pluginImage (name + " (" + format + ")", ms, ls, version);
}

std::string readVersion (const std::string& bytes)
{
    // Looks only at offsets that are multiples of 4. The 16 bytes required cover the signature and
    // both version words, at 8 and 12, so no read passes the end.
    for (size_t at = 0; at + 16 <= bytes.size(); at += 4)
    {
        if (get32 (bytes, at) != fixedFileInfoSignature())
            continue;
        const uint32_t ms = get32 (bytes, at + 8), ls = get32 (bytes, at + 12);
        return std::to_string (ms >> 16) + "." + std::to_string (ms & 0xffff) + "." + std::to_string (ls >> 16);
    }
    return {};
}

std::string dataHome()
{
    auto xdg = env ("XDG_DATA_HOME");
    return ! xdg.empty() ? xdg : env ("HOME") + "/.local/share";
}

std::string programFiles()
{
    // Wine hands every new process its prefix's ProgramFiles, whatever the parent set:
    // a test's own folder also comes through a name of the fake installers' own.
    auto v = env ("TAZU_INSTALLER_PROGRAM_FILES");
    if (v.empty())
        v = env ("ProgramFiles");
    return ! v.empty() ? v : dataHome() + "/Program Files";
}

std::string commonFiles()
{
    auto v = env ("CommonProgramFiles");
    return ! v.empty() ? v : dataHome() + "/Common Files";
}

std::string defaultVst2Folder() { return programFiles() + "/VSTPlugins"; }

std::vector<Target> targets (const std::vector<std::string>& names, const std::set<std::string>& formats, const std::string& vst2Folder, bool vst3Bundle)
{
    std::vector<Target> out;
    const auto common = commonFiles();
    for (auto& n : names)
    {
        if (formats.count ("vst2"))
            out.push_back ({ "vst2", vst2Folder + "/" + n + ".dll" });
        // As a bundle, the `.vst3` name is a folder, and the file of the same name lies deeper
        // inside it.
        if (formats.count ("vst3"))
            out.push_back ({ "vst3", vst3Bundle ? common + "/VST3/" + n + ".vst3/Contents/x86_64-win/" + n + ".vst3" : common + "/VST3/" + n + ".vst3" });
        if (formats.count ("aax"))
            out.push_back ({ "aax", common + "/Avid/Audio/Plug-Ins/" + n + ".aaxplugin/Contents/x64/" + n + ".aaxplugin" });
        if (formats.count ("clap"))
            out.push_back ({ "clap", common + "/CLAP/" + n + ".clap" });
    }
    return out;
}

bool writeFile (const std::string& path, const std::string& bytes)
{
    // The error code keeps create_directories from throwing. It is not examined, because a missing
    // folder makes the open below fail, which returns false.
    std::error_code ec;
    std::filesystem::create_directories (std::filesystem::path (path).parent_path(), ec);
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    if (! out)
        return false;
    out.write (bytes.data(), (std::streamsize) bytes.size());
    return static_cast<bool> (out);
}

} // namespace TazuService::PluginFiles
