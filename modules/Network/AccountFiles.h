#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The account files in the application data folder: which names a sign-in reply may
    write, and how they are written. Any thread. */
struct AccountFiles
{
    /** The file a reply member names: the member name with "_" + its last extension turned
        into "." + extension ("credentials_dorvo_json" -> "credentials_dorvo.json"); empty
        when the name has no "_". */
    static juce::String fileNameForMember (const juce::String& memberName);

    /** True for the plain names a reply may write: the user record, the avatar, or another
        plain name with a json or image extension; never the settings, the state file, the
        cookie file, a hidden file or anything with a path separator. */
    static bool mayReplyWrite (const juce::String& fileName, const juce::String& appId);

    /** Writes the bytes to a new file readable by the user only and moves it over the
        target, so that a failed write keeps the previous content. */
    static bool writePrivate (const juce::File& target, const void* data, size_t size);
    static bool writePrivate (const juce::File& target, const juce::String& text);

    /** Base64 (RFC 4648 alphabet) up to the first character outside it; bits left over
        at the end are dropped. */
    static juce::MemoryBlock decodeBase64Prefix (const juce::String& text);
};

} // namespace Tazu
