#pragma once

#include <cstdint>
#include <string>

namespace TazuService::PluginFiles
{
/** 0xFEEF04BD, the signature of a VS_FIXEDFILEINFO, made at run time: the fake installer
    links this code, and the constant in it would otherwise look like a version block to
    anything that scans the installer. */
uint32_t fixedFileInfoSignature();

/** Appends a little-endian 32-bit word. */
void put32 (std::string& out, uint32_t v);

/** The bytes of a plug-in file that carries the file version words ms/ls (and the text
    `version`) where this system reads a file's version; one source per system. `label`
    names the plug-in and its format. */
std::string pluginImage (const std::string& label, uint32_t ms, uint32_t ls, const std::string& version);
} // namespace TazuService::PluginFiles
