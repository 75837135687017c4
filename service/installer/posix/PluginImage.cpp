#include "../PluginImage.h"

namespace TazuService::PluginFiles
{
// Linux reads a file's version by finding the fixed file info anywhere in it: a text
// header, then the 52-byte block, 4-byte aligned.
std::string pluginImage (const std::string& label, uint32_t ms, uint32_t ls, const std::string& version)
{
    std::string out = "MZ Tazu fake plug-in\n" + label + " " + version + "\n";
    while (out.size() % 4 != 0)
        out += '\0';
    put32 (out, fixedFileInfoSignature()); // signature
    put32 (out, 0x00010000u); // struct version
    put32 (out, ms); // file version
    put32 (out, ls);
    put32 (out, ms); // product version
    put32 (out, ls);
    put32 (out, 0x3fu); // flags mask
    put32 (out, 0); // flags
    put32 (out, 0x00040004u); // VOS_NT_WINDOWS32
    put32 (out, 2); // VFT_DLL
    put32 (out, 0); // subtype
    put32 (out, 0); // date
    put32 (out, 0);
    return out;
}
} // namespace TazuService::PluginFiles
