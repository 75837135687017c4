/*
 * Asks Windows for the running executable's path and converts it to UTF-8; a failed or truncated
 * answer gives an empty string.
 */
#include "installer/SelfPath.h"

#include <filesystem>
#include <vector>
#include <windows.h>

namespace TazuService
{
std::string ownProgramPath()
{
    std::vector<wchar_t> buffer (32768);
    const auto n = GetModuleFileNameW (nullptr, buffer.data(), (DWORD) buffer.size());
    if (n == 0 || n >= buffer.size())
        return {};
    return std::filesystem::path (std::wstring (buffer.data(), n)).u8string();
}
} // namespace TazuService
