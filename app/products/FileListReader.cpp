#include "FileListReader.h"

namespace product
{

juce::uint32 leadingUnsigned (const juce::String& text)
{
    juce::uint64 value = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        value = value * 10 + (juce::uint64) (*p - '0');
        if (value > 0xffffffffull)
            return 0xffffffffu;
    }
    return (juce::uint32) value;
}

bool isFileListDocument (const juce::var& document)
{
    auto* root = document.getDynamicObject();
    return root != nullptr && root->getProperty ("files").isArray();
}

std::shared_ptr<FileList> readFileList (const juce::var& document)
{
    static const juce::Identifier urlsKey ("urls"), filesKey ("files"), totalKey ("total_length"),
        nameKey ("NAME"), mtimeKey ("MTIME"), sizeKey ("SIZE"), crcKey ("CRC32C");

    auto* root = document.getDynamicObject();
    if (root == nullptr)
        return nullptr;

    auto* files = root->getProperty (filesKey).getArray();
    if (files == nullptr)
        return nullptr;

    auto list = std::make_shared<FileList>();

    if (auto* urls = root->getProperty (urlsKey).getDynamicObject())
        for (const auto& entry : urls->getProperties())
            list->urls[(int) leadingUnsigned (entry.name.toString())] = entry.value.toString().toStdString();

    for (const auto& element : *files)
    {
        const auto name = element.getProperty (nameKey, {}).toString();
        juce::int64 mtime = 0;
        if (auto* object = element.getDynamicObject(); object != nullptr && object->hasProperty (mtimeKey))
            mtime = juce::Time::fromISO8601 (object->getProperty (mtimeKey).toString()).toMilliseconds();

        if (name.endsWithIgnoreCase (".nksf") || name.contains ("$nks_system$"))
            continue;

        const auto size = (juce::int64) element.getProperty (sizeKey, {});
        const auto crc = (juce::uint32) ((juce::uint64) (juce::int64) element.getProperty (crcKey, {}) & 0xffffffffu);
        list->files.emplace_back (name.toStdString(), size, crc, mtime);
    }

    if (root->hasProperty (totalKey))
        list->totalLength = (juce::int64) root->getProperty (totalKey);

    return list;
}

} // namespace product
