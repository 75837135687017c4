#pragma once

#include "ReplyLimits.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Tazu
{

/** Opens a URL the way juce::URL does, but through CurlInputStream: local files as file
    streams, everything else over libcurl. Answers none when the request failed. Any thread. */
std::unique_ptr<juce::InputStream> createInputStream (const juce::URL& url, bool usePost, bool (*progressCallback) (void* context, int bytesSent, int totalBytes), void* progressContext, const juce::String& extraHeaders, int timeoutMs, juce::StringPairArray* responseHeaders, int* statusCode, int numRedirects, const juce::String& requestCommand);

/** The whole reply as text; empty when the request failed, answered an HTTP status of 400
    or more, or was longer than maxBytes (an ERR line). */
juce::String readEntireTextStream (const juce::URL& url, bool usePost, juce::int64 maxBytes = ReplyLimits::versionHistory);

/** The whole reply into dest; false when the request failed or answered an HTTP status
    of 400 or more (dest then holds whatever body arrived), or was longer than maxBytes
    (dest then empty, an ERR line). */
bool readEntireBinaryStream (const juce::URL& url, juce::MemoryBlock& dest, bool usePost, juce::StringPairArray* responseHeaders = nullptr, juce::int64 maxBytes = ReplyLimits::standard);

} // namespace Tazu
