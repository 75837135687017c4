#pragma once

#include <juce_core/juce_core.h>

/** Texts of the sign-in steps. Pure, any thread. */
struct SessionTexts
{
    enum class Caller
    {
        commandLine,
        form
    };

    /** The maker's web domain named in the connection texts: the service's host. */
    static juce::String webDomain();

    /** "os=win&os-version=" + the system version + "&arch=" + "arm" or "x64". */
    static juce::String signInFormData (const juce::String& osVersion, bool arm64);
    static juce::String signInFormData();

    /** Why a sign-in failed: the service's message as it stands, else the connection
        text of the caller (the form's with the TLS hint on Windows 7). */
    static juce::String failureReason (const juce::String& serviceMessage, Caller caller, bool windows7);
};
