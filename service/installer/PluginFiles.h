#pragma once

#include <set>
#include <string>
#include <vector>

namespace TazuService
{

/** What the fake installers write: plug-in files that carry their version in a
    VS_FIXEDFILEINFO block, in the plug-in folders the application looks in. Any thread. */
namespace PluginFiles
{
    /** Bytes of a fake plug-in file: a text header, then (4-byte aligned) the 52-byte
        VS_FIXEDFILEINFO: signature 0xFEEF04BD, struct version 0x00010000, file version
        MS/LS, product version MS/LS, flags mask, flags, OS, type, subtype, date MS/LS. */
    std::string makePluginFile (const std::string& name, const std::string& format, const std::string& version);

    /** The "major.minor.patch" a plug-in file carries; empty when it carries none. */
    std::string readVersion (const std::string& bytes);

    /** $XDG_DATA_HOME, else $HOME/.local/share. */
    std::string dataHome();
    /** env "ProgramFiles", else dataHome() + "/Program Files". */
    std::string programFiles();
    /** env "CommonProgramFiles", else dataHome() + "/Common Files". */
    std::string commonFiles();
    /** programFiles() + "/VSTPlugins". */
    std::string defaultVst2Folder();

    struct Target
    {
        std::string format; // "vst2", "vst3", "aax", "clap"
        std::string path;
    };

    /** Where each plug-in name goes for each format: VST2 <vst2Folder>/N.dll, VST3
        Common Files/VST3/N.vst3 (or the bundle's Contents/x86_64-win/N.vst3), AAX
        Common Files/Avid/Audio/Plug-Ins/N.aaxplugin/Contents/x64/N.aaxplugin, CLAP
        Common Files/CLAP/N.clap. */
    std::vector<Target> targets (const std::vector<std::string>& names, const std::set<std::string>& formats, const std::string& vst2Folder, bool vst3Bundle);

    /** Writes a file, creating its folders; false on failure. */
    bool writeFile (const std::string& path, const std::string& bytes);
} // namespace PluginFiles

} // namespace TazuService
