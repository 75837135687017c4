#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Tazu
{

/** A juce::InputStream over one libcurl transfer, driven through a private multi handle.
    One thread connects and reads; cancel() may come from any other thread and makes a
    waiting connect() or read() return at once. */
class CurlInputStream : public juce::InputStream
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Progress of the request body; answer false to abort the request. */
        virtual bool postDataSendProgress (CurlInputStream& stream, int bytesSent, int totalBytes) = 0;
    };

    /** The URL is used as written: its query and escapes reach the server unchanged
        (make it with juce::URL::createWithoutParsing when it comes from a reply). */
    CurlInputStream (const juce::URL& url, bool usePost);
    ~CurlInputStream() override;

    CurlInputStream& withExtraHeaders (const juce::String& headers);
    /** < 0: no connect time-out and no low-speed abort; 0: 5 s; otherwise rounded up to seconds. */
    CurlInputStream& withConnectionTimeout (int timeoutMs);
    /** Redirects are followed only to https, and for a POST only within the scheme, host
        and port of its URL; a refused one fails the transfer (getErrorText names it). */
    CurlInputStream& withNumRedirectsToFollow (int maxRedirects);
    CurlInputStream& withCustomRequestCommand (const juce::String& command);
    CurlInputStream& withUserAgent (const juce::String& userAgent);

    /** Starts the request and waits for the reply to begin. A second call only answers
        whether the transfer has not failed. */
    bool connect (Listener* listener);

    int getStatusCode();
    juce::StringPairArray getResponseHeaders();

    /** libcurl's message of the failure with its code in brackets; cleared once taken. */
    juce::String getErrorText();

    /** True once the transfer failed or was cancelled. */
    bool isError() const;

    /** Releases the transfer from any thread; a waiting connect() or read() returns. */
    void cancel();

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

    /** Connect time-out in seconds for a given setting in ms, -1 for none. */
    static int connectTimeoutSecondsFor (int timeoutMs);

    /** Where a rewind of the request body lands for libcurl's seek (origin SEEK_SET,
        SEEK_CUR or SEEK_END), or -1 when it would leave the body of the given size. */
    static juce::int64 uploadSeekTarget (juce::int64 position, juce::int64 bodySize, juce::int64 offset, int origin);

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
    bool hasCalledConnect = false;

    JUCE_DECLARE_NON_COPYABLE (CurlInputStream)
};

} // namespace Tazu
