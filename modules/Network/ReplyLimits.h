#pragma once

#include <juce_core/juce_core.h>

namespace Tazu
{

/** The largest reply the program reads whole into memory, per purpose. A larger reply
    fails with an error line and takes no more memory than its limit. */
struct ReplyLimits
{
    static constexpr juce::int64 catalogue = (juce::int64) 64 << 20;
    static constexpr juce::int64 fileList = (juce::int64) 32 << 20;
    static constexpr juce::int64 autoDownload = (juce::int64) 32 << 20;
    static constexpr juce::int64 logo = (juce::int64) 16 << 20;
    /** Sign-in and sign-out: the user record and the avatar as Base64. */
    static constexpr juce::int64 signIn = (juce::int64) 8 << 20;
    /** The avatar picture itself. */
    static constexpr juce::int64 avatar = (juce::int64) 4 << 20;
    static constexpr juce::int64 details = (juce::int64) 4 << 20;
    static constexpr juce::int64 versionHistory = (juce::int64) 4 << 20;
    static constexpr juce::int64 updateCheck = (juce::int64) 64 << 10;
    static constexpr juce::int64 crashUploadAnswer = (juce::int64) 64 << 10;
    /** Any other whole reply. */
    static constexpr juce::int64 standard = (juce::int64) 16 << 20;

    /** Reads the rest of the stream into dest, up to limit bytes. False (dest then empty,
        and an ERR line naming what) when the stream announces or delivers more. */
    static bool readWhole (juce::InputStream& stream, juce::MemoryBlock& dest, juce::int64 limit, const juce::String& what);

    /** The ERR text for a reply over its limit. */
    static juce::String tooLargeText (juce::int64 limit);
};

} // namespace Tazu
