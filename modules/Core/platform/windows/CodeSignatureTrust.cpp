/*
 * Has WinVerifyTrust check the signature of a file and sorts its status into a few results. The
 * check shows no dialogs.
 */
#include "CodeSignature.h"

#include "WindowsText.h"

#include <softpub.h>
#include <wintrust.h>

namespace Tazu::CodeSignature
{
Result checkFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return Result::unreadable;

    // fileInfo only points at this text, so it must live until the last WinVerifyTrust call.
    const auto path = windows::wide (file.getFullPathName());
    WINTRUST_FILE_INFO fileInfo {};
    fileInfo.cbStruct = sizeof (fileInfo);
    fileInfo.pcwszFilePath = path.c_str();

    WINTRUST_DATA data {};
    data.cbStruct = sizeof (data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // Together with the disabled revocation check this keeps the verification off the network.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;

    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const auto status = WinVerifyTrust (static_cast<HWND> (INVALID_HANDLE_VALUE), &action, &data);

    // The verify step leaves state data behind that only this second call releases, whatever the
    // status was. Its own result is ignored, so the verdict in status stands.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust (static_cast<HWND> (INVALID_HANDLE_VALUE), &action, &data);

    // The status is a signed LONG and the trust codes are negative as signed values, so both sides
    // are compared as unsigned.
    switch ((juce::uint32) status)
    {
        case ERROR_SUCCESS:
            return Result::valid;
        case (juce::uint32) TRUST_E_NOSIGNATURE:
        case (juce::uint32) TRUST_E_SUBJECT_FORM_UNKNOWN:
        case (juce::uint32) TRUST_E_PROVIDER_UNKNOWN:
            return Result::notSigned;
        // A signature is present, but its certificate or the chain above it is not accepted.
        case (juce::uint32) CERT_E_UNTRUSTEDROOT:
        case (juce::uint32) CERT_E_CHAINING:
        case (juce::uint32) CERT_E_UNTRUSTEDTESTROOT:
        case (juce::uint32) TRUST_E_EXPLICIT_DISTRUST:
        case (juce::uint32) CERT_E_EXPIRED:
        case (juce::uint32) CERT_E_REVOKED:
        case (juce::uint32) TRUST_E_SUBJECT_NOT_TRUSTED:
            return Result::untrusted;
        case (juce::uint32) ERROR_FILE_NOT_FOUND:
        case (juce::uint32) ERROR_ACCESS_DENIED:
        case (juce::uint32) ERROR_SHARING_VIOLATION:
            return Result::unreadable;
        default:
            return Result::invalid; // an altered file (TRUST_E_BAD_DIGEST) and every other refusal
    }
}
} // namespace Tazu::CodeSignature
