#include "CurlSetup.h"

#include <BuildSettings.h>

#include <curl/curl.h>

namespace Tazu
{

int CurlSetup::applySecurity (CURL* handle)
{
    if (auto rc = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L))
        return rc;
    if (auto rc = curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L))
        return rc;

    const auto ca = BuildSettings::caFile();
    if (ca.isNotEmpty())
        if (auto rc = curl_easy_setopt (handle, CURLOPT_CAINFO, ca.toRawUTF8()))
            return rc;

    if (auto rc = curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "https,http"))
        return rc;
    return curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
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
    return url.toString (false).upToFirstOccurrenceOf ("?", false, false);
}

juce::String getCurlVersion()
{
    return "curl " + juce::String (curl_version_info (CURLVERSION_NOW)->version).replace ("-DEV", "");
}

} // namespace Tazu
