#pragma once

#include <juce_core/juce_core.h>

typedef void CURL;

namespace Tazu
{

/** Options every transfer handle of the program gets. Any thread. */
struct CurlSetup
{
    /** Verifies the server's chain (against the built-in CA bundle when there is one)
        and host name, and allows only https and http, also on redirects, since URLs
        come from replies. Answers the first code libcurl refused, or 0. */
    static int applySecurity (CURL* handle);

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
