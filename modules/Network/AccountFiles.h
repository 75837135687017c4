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

    /** True only for the account files a reply writes: the user record
        ("credentials_" + appId + ".json") and the avatar ("avatar.png"). Every other name
        would land among the program's own files (settings, state, cookies, caches, log). */
    static bool mayReplyWrite (const juce::String& fileName, const juce::String& appId);

    /** Empty when the bytes may become "avatar.png": at most ReplyLimits::avatar bytes
        that decode as a PNG picture of at most 2048 x 2048 pixels; else why not. */
    static juce::String avatarProblem (const juce::MemoryBlock& bytes);

    /** Writes the bytes to a new file readable by the user only and moves it over the
        target, so that a failed write keeps the previous content. */
    static bool writePrivate (const juce::File& target, const void* data, size_t size);
    static bool writePrivate (const juce::File& target, const juce::String& text);

    /** Base64 (RFC 4648 alphabet) up to the first character outside it; bits left over
        at the end are dropped. */
    static juce::MemoryBlock decodeBase64Prefix (const juce::String& text);
};

} // namespace Tazu
