#pragma once

#include "CookieJar.h"
#include "DownloadManager.h"
#include "ReplyLimits.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace Tazu
{

/** The account session: sign-in with name and password or with the stored session,
    sign-out, authenticated GET requests, and the account files in the data folder.
    Message thread, except getCookieHeader(), which any thread may call. */
class ServerLogin : private DownloadManager::Listener
{
public:
    using Callback = std::function<void (DownloadManager::DownloadResult)>;

    ServerLogin (const juce::File& dataFolder, const juce::String& appId, const juce::String& serviceBase);
    ~ServerLogin() override;

    /** postData starts the sign-in body; the password travels only in that body. */
    int loginWithCredentials (juce::String username, juce::String password, juce::String postData, Callback callback);
    /** -1 (and nothing sent) when there is no stored session. */
    int loginWithCookies (Callback callback);
    /** Ends the session here at once (jar voided, cookie file deleted) and tells the service. */
    void logout();
    /** A GET with the session's cookies; a reply longer than maxBytes fails. */
    int serverGet (juce::String url, Callback callback, juce::int64 maxBytes = ReplyLimits::standard);
    void cancelAllRequests();

    void loadCredentials();
    void processReply (juce::String replyText);

    juce::String getCookieHeader() const;
    void updateCookies (std::string setCookieValue);

    bool hasStoredSession() const { return ! cookies.isVoid(); }
    juce::var getCookies() const { return cookies.get(); }
    const juce::File& getCookieFile() const noexcept { return cookieFile; }
    const juce::File& getCredentialsFile() const noexcept { return credentialsFile; }
    const juce::File& getAvatarFile() const noexcept { return avatarFile; }

    /** The sign-in body for these fields (escaped; the avatar digest when there is one). */
    juce::String buildLoginBody (const juce::String& user, const juce::String& password, const juce::String& postData) const;

    std::string firstname;
    std::string fullname;
    std::string errorMessage;
    std::string username;

private:
    void allDownloadsFinished() override {}
    void downloadProgress (juce::URL, juce::int64, juce::int64, juce::int64) override {}

    void writeReplyMember (const juce::String& memberName, const juce::var& value);

    juce::File dataFolder;
    juce::String appId;
    juce::String serviceBase;
    juce::File cookieFile;
    juce::File credentialsFile;
    juce::File avatarFile;
    DownloadManager downloadManager;
    CookieJar cookies;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ServerLogin)
    JUCE_DECLARE_NON_COPYABLE (ServerLogin)
};

} // namespace Tazu
