#include "../PluginImage.h"

#include <cstring>
#include <string_view>

// The fake plug-in image (service/installer/windows/PluginTemplate.rc), embedded at build time.
extern const unsigned char tazuPluginTemplate[];
extern const unsigned long long tazuPluginTemplateSize;

namespace TazuService::PluginFiles
{
namespace
{
    std::string utf16 (std::string_view ascii)
    {
        std::string out;
        for (const char c : ascii)
        {
            out += (c & 0x80) != 0 ? '?' : c;
            out += '\0';
        }
        return out;
    }

    /** Writes `text` over every placeholder of that many `mark` characters (UTF-16), the
        rest of the placeholder zeros: the string then ends where the text does. */
    void fillPlaceholders (std::string& image, char mark, size_t length, std::string_view text)
    {
        const auto placeholder = utf16 (std::string (length, mark)) + std::string (2, '\0');
        const auto value = utf16 (text.substr (0, length));
        for (auto at = image.find (placeholder); at != std::string::npos; at = image.find (placeholder, at + placeholder.size()))
        {
            std::memset (image.data() + at, 0, placeholder.size());
            std::memcpy (image.data() + at, value.data(), value.size());
        }
    }

    void set32 (std::string& image, size_t at, uint32_t v)
    {
        std::string word;
        put32 (word, v);
        image.replace (at, 4, word);
    }
} // namespace

// Windows reads a file's version from its version resource (GetFileVersionInfoW): the
// image is a real DLL that carries one.
std::string pluginImage (const std::string& label, uint32_t ms, uint32_t ls, const std::string& version)
{
    std::string image (reinterpret_cast<const char*> (tazuPluginTemplate), (size_t) tazuPluginTemplateSize);
    std::string fixedInfo;
    put32 (fixedInfo, fixedFileInfoSignature());
    put32 (fixedInfo, 0x00010000u); // struct version
    const auto at = image.find (fixedInfo);
    if (at == std::string::npos || at + 24 > image.size())
        return {};
    set32 (image, at + 8, ms); // file version
    set32 (image, at + 12, ls);
    set32 (image, at + 16, ms); // product version
    set32 (image, at + 20, ls);
    fillPlaceholders (image, '#', 23, version);
    fillPlaceholders (image, '*', 80, label);
    return image;
}
} // namespace TazuService::PluginFiles
