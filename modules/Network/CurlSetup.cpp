/*
 * Sets the TLS and scheme rules on a transfer handle and turns URLs into text that can be compared
 * or logged. Callers can test an address before a request, apply the options to the new handle,
 * and after a failure ask whether a redirect was refused, while that handle still exists. The
 * texts for refused addresses rest on originOf, which lets libcurl's own URL parser split the
 * address. The functions keep no state between calls.
 */
#include "CurlSetup.h"

#include <BuildSettings.h>
#include <Utf8Text.h>

#include <curl/curl.h>

namespace Tazu
{
namespace
{
    /** The address as the log names it: without query, fragment, user and password. */
    juce::String loggedAddress (const juce::String& url)
    {
        juce::String address;
        if (CurlSetup::originOf (url, {}, &address).isEmpty() || address.isEmpty())
            address = url.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false).fromLastOccurrenceOf ("@", false, false);
        return address;
    }
} // namespace

int CurlSetup::applySecurity (CURL* handle)
{
    if (auto rc = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L))
        return rc;
    if (auto rc = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L))
        return rc;

    const auto ca = BuildSettings::caFile();
    // With no built-in bundle the option is left alone and libcurl keeps its default CA source.
    if (ca.isNotEmpty())
        if (auto rc = curl_easy_setopt (handle, CURLOPT_CAINFO, ca.toRawUTF8()))
            return rc;

    if (auto rc = curl_easy_setopt (handle, CURLOPT_SSLVERSION, (long) CURL_SSLVERSION_TLSv1_2))
        return rc;
    if (auto rc = curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "https"))
        return rc;
    // Redirects have a list of their own in libcurl, which by default admits plain http too.
    return curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
}

bool CurlSetup::isHttps (const juce::String& urlText)
{
    return urlText.startsWithIgnoreCase ("https://");
}

juce::String CurlSetup::refusedAddressText (const juce::String& urlText)
{
    return "Address refused (not https): " + loggedAddress (urlText);
}

juce::String CurlSetup::refusedRedirect (CURL* handle, int result)
{
    if (handle == nullptr || result != CURLE_UNSUPPORTED_PROTOCOL)
        return {};
    long redirects = 0;
    char* effective = nullptr;
    // The same code also comes from a first address with a wrong scheme, so a redirect count above
    // 0 is needed to tell that a Location was refused.
    if (curl_easy_getinfo (handle, CURLINFO_REDIRECT_COUNT, &redirects) != CURLE_OK || redirects <= 0
        || curl_easy_getinfo (handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || effective == nullptr)
        return {};
    // libcurl keeps a Location's host bytes as they came.
    return loggedAddress (Utf8Text::fromCString (effective));
}

juce::String CurlSetup::refusedRedirectText (const juce::String& addressForLog, bool otherOrigin)
{
    return otherOrigin ? "Redirect refused (a form goes only to the address it was made for): " + addressForLog
                       : "Redirect refused (not https): " + addressForLog;
}

juce::String CurlSetup::originOf (const juce::String& url, const juce::String& relativeTo, juce::String* addressForLog)
{
    auto* u = curl_url();
    if (u == nullptr)
        return {};

    // Parsed as libcurl parses a Location it follows: spaces allowed, unusual bytes escaped.
    const unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE;
    bool parsed = true;
    if (relativeTo.isNotEmpty())
        parsed = curl_url_set (u, CURLUPART_URL, relativeTo.toRawUTF8(), flags) == CURLUE_OK;
    parsed = parsed && curl_url_set (u, CURLUPART_URL, url.toRawUTF8(), flags) == CURLUE_OK;

    juce::String origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (parsed && curl_url_get (u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get (u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
    {
        if (curl_url_get (u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK)
            port = nullptr;
        origin = Utf8Text::fromCString (scheme).toLowerCase() + "://" + Utf8Text::fromCString (host).toLowerCase()
                 + ":" + (port != nullptr ? Utf8Text::fromCString (port) : juce::String ("?"));
        if (addressForLog != nullptr)
        {
            for (auto part : { CURLUPART_QUERY, CURLUPART_FRAGMENT, CURLUPART_USER, CURLUPART_PASSWORD })
                curl_url_set (u, part, nullptr, 0);
            char* whole = nullptr;
            if (curl_url_get (u, CURLUPART_URL, &whole, 0) == CURLUE_OK)
                *addressForLog = Utf8Text::fromCString (whole);
            curl_free (whole);
        }
    }
    curl_free (scheme);
    curl_free (host);
    curl_free (port);
    curl_url_cleanup (u);
    return origin;
}

juce::String CurlSetup::defaultUserAgent()
{
    return "curl/" + juce::String (curl_version_info (CURLVERSION_NOW)->version);
}

juce::String CurlSetup::urlText (const juce::URL& url, bool includeGetParameters)
{
    return url.toString (includeGetParameters);
}

juce::String CurlSetup::urlForLog (const juce::URL& url)
{
    // A URL made without parsing keeps its query in the text, where toString (false) does not
    // remove it.
    return url.toString (false).upToFirstOccurrenceOf ("?", false, false);
}

juce::String getCurlVersion()
{
    return "curl " + juce::String (curl_version_info (CURLVERSION_NOW)->version).replace ("-DEV", "");
}

} // namespace Tazu
