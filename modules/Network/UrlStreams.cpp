/*
 * Opens URLs as JUCE input streams and reads whole replies into text or memory.
 * createInputStream() picks a plain file stream or a CurlInputStream, which it sets up first and
 * then connects. The two readers go through open(), which allows five redirects, and let
 * ReplyLimits::readWhole() cap the body. A transfer can still fail while its body is being read,
 * so both readers ask a curl stream for its error again afterwards.
 */
#include "UrlStreams.h"

#include <Utf8Text.h>

#include "CurlInputStream.h"
#include "CurlSetup.h"

namespace Tazu
{

namespace
{
    struct ProgressCallbackCaller : public CurlInputStream::Listener
    {
        ProgressCallbackCaller (bool (*f) (void*, int, int), void* c) : callback (f), context (c) {}

        bool postDataSendProgress (CurlInputStream&, int bytesSent, int totalBytes) override
        {
            return callback (context, bytesSent, totalBytes);
        }

        bool (*callback) (void*, int, int);
        void* context;
    };

    /** The stream and its status, without reading the body. */
    std::unique_ptr<juce::InputStream> open (const juce::URL& url, bool usePost, int& status, juce::StringPairArray* headers)
    {
        // createInputStream() leaves the status alone for a local file, hence the zero here and
        // the 200 below once the file has opened.
        status = 0;
        auto stream = createInputStream (url, usePost, nullptr, nullptr, {}, 0, headers, &status, 5, {});
        if (url.isLocalFile() && stream != nullptr)
            status = 200;
        return stream;
    }
} // namespace

std::unique_ptr<juce::InputStream> createInputStream (const juce::URL& url, bool usePost, bool (*progressCallback) (void*, int, int), void* progressContext, const juce::String& extraHeaders, int timeoutMs, juce::StringPairArray* responseHeaders, int* statusCode, int numRedirects, const juce::String& requestCommand)
{
    if (url.isLocalFile())
    {
        auto file = url.getLocalFile();
        if (auto in = file.createInputStream())
            return in;
        return {};
    }

    auto stream = std::make_unique<CurlInputStream> (url, usePost);
    std::unique_ptr<ProgressCallbackCaller> caller;
    if (progressCallback != nullptr)
        caller = std::make_unique<ProgressCallbackCaller> (progressCallback, progressContext);

    if (extraHeaders.isNotEmpty())
        stream->withExtraHeaders (extraHeaders);
    // A timeout of 0 leaves the stream's own setting in place.
    if (timeoutMs != 0)
        stream->withConnectionTimeout (timeoutMs);
    stream->withCustomRequestCommand (requestCommand);
    stream->withNumRedirectsToFollow (numRedirects);

    // The listener is destroyed when this function returns, so it can serve only for the length of
    // connect().
    const bool connected = stream->connect (caller.get());

    // Status and headers are copied out before the failure check, so a caller can read them even
    // when it gets no stream.
    if (statusCode != nullptr)
        *statusCode = stream->getStatusCode();
    if (responseHeaders != nullptr)
        *responseHeaders = stream->getResponseHeaders();

    if (! connected || stream->isError())
        return {};
    return stream;
}

juce::String readEntireTextStream (const juce::URL& url, bool usePost, juce::int64 maxBytes)
{
    int status = 0;
    auto stream = open (url, usePost, status, nullptr);
    if (stream == nullptr || status >= 400)
        return {};
    juce::MemoryBlock body;
    if (! ReplyLimits::readWhole (*stream, body, maxBytes, CurlSetup::urlForLog (url)))
        return {};
    if (auto* curlStream = dynamic_cast<CurlInputStream*> (stream.get()); curlStream != nullptr && curlStream->isError())
        return {};
    return Utf8Text::toString (body);
}

bool readEntireBinaryStream (const juce::URL& url, juce::MemoryBlock& dest, bool usePost, juce::StringPairArray* responseHeaders, juce::int64 maxBytes)
{
    int status = 0;
    auto stream = open (url, usePost, status, responseHeaders);
    if (stream == nullptr)
        return false;

    if (! ReplyLimits::readWhole (*stream, dest, maxBytes, CurlSetup::urlForLog (url)))
        return false;

    // The body is already in dest here: a 404 page stays there while the result is false. A file
    // stream is no CurlInputStream and counts as not failed.
    auto* curlStream = dynamic_cast<CurlInputStream*> (stream.get());
    const bool failed = curlStream != nullptr && curlStream->isError();
    return status < 400 && ! failed;
}

} // namespace Tazu
