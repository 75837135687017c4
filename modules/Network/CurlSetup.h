#pragma once

#include <juce_core/juce_core.h>

typedef void CURL;

namespace Tazu
{

/** Options every transfer handle of the program gets. Any thread. */
struct CurlSetup
{
    /** Verifies the server's chain (against the built-in CA bundle when there is one)
        and host name, asks for TLS 1.2 or later whatever the system's OpenSSL policy
        allows, and takes https only, for the request and for every redirect, since URLs
        come from replies. Answers the first code libcurl refused, or 0. */
    static int applySecurity (CURL* handle);

    /** Whether the URL text names an https address, the one scheme any transfer takes
        (checked before a request is made, so that the refusal is named). */
    static bool isHttps (const juce::String& urlText);

    /** The log and error text of an address refused before any request (not https),
        naming it without its query. */
    static juce::String refusedAddressText (const juce::String& urlText);

    /** After a failed transfer: the address of the redirect that libcurl refused to follow
        (not https), without its query, user and password; empty when the failure was
        another one. */
    static juce::String refusedRedirect (CURL* handle, int result);

    /** The log and error text of a refused redirect, naming the address without its query. */
    static juce::String refusedRedirectText (const juce::String& addressForLog, bool otherOrigin);

    /** The scheme, host and port of an absolute URL ("https://host:443"), or of a redirect's
        Location resolved against the URL it came from; empty when it cannot be parsed.
        The address without query goes to addressForLog when given. */
    static juce::String originOf (const juce::String& url, const juce::String& relativeTo = {}, juce::String* addressForLog = nullptr);

    /** "curl/" + libcurl's version text: the user agent of requests other than
        downloads and logos. */
    static juce::String defaultUserAgent();

    /** The URL text as it was written: query and escapes unchanged. */
    static juce::String urlText (const juce::URL& url, bool includeGetParameters);

    /** The URL without its query, for log lines (queries may carry signatures). */
    static juce::String urlForLog (const juce::URL& url);
};

/** "curl " + libcurl's version text without "-DEV", for the start-up lines of the log. */
juce::String getCurlVersion();

} // namespace Tazu
