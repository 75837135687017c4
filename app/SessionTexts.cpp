/*
 * Builds the form data sent at sign-in and the sentence shown when it fails, reading the host from
 * the service address afresh at each call.
 */
#include "SessionTexts.h"

#include "AppInfo.h"

#include <SystemProbes.h>

juce::String SessionTexts::webDomain()
{
    return juce::URL (AppInfo::serviceBaseUrl()).getDomain();
}

juce::String SessionTexts::signInFormData (const juce::String& osVersion, bool arm64)
{
    return "os=win&os-version=" + osVersion + "&arch=" + (arm64 ? "arm" : "x64");
}

juce::String SessionTexts::signInFormData()
{
    return signInFormData (getOSVersionString(), isArm64Host());
}

// windows7 matters only for the form: a service message or a command-line caller returns before it
// is looked at.
juce::String SessionTexts::failureReason (const juce::String& serviceMessage, Caller caller, bool windows7)
{
    if (serviceMessage.isNotEmpty())
        return serviceMessage;
    if (caller == Caller::commandLine)
        return "unable to connect to " + webDomain();

    auto text = "Unable to connect to " + webDomain();
    if (windows7)
        text << ". You must enable TLS 1.2.\nSee the FAQ at " << webDomain() << "/support for details.";
    return text;
}
