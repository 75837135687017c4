/*
 * Signs a user in and out of the service and keeps the resulting account on disk and in memory. A
 * successful sign-in reply is a JSON object whose members are written out as files in the data
 * folder; the credentials are then reloaded from those files, and last the reply's cookies are
 * stored. The cookie jar is shared by all requests: each sends its header, and sign-in and plain
 * GET replies update it. Request callbacks hold only a weak reference, so a reply that arrives
 * after this object is gone is dropped without calling the caller's callback.
 */
#include "ServerLogin.h"

#include "AccountFiles.h"
#include "RequestBody.h"
#include <Logging.h>

#include <JsonComments.h>
#include <JsonText.h>
#include <Utf8Text.h>
#include <platform/PrivateFiles.h>

#include <juce_cryptography/juce_cryptography.h>

namespace Tazu
{

namespace
{
    juce::var parseWithComments (const juce::String& text) { return parseJson (stripJsonComments (text)); }

    // The fallback stands in only when the member is absent or the value is no object; a member
    // that is present but empty gives an empty text.
    juce::String memberText (const juce::var& object, const char* name, const juce::String& fallback)
    {
        if (auto* o = object.getDynamicObject(); o != nullptr && o->hasProperty (name))
            return o->getProperty (name).toString();
        return fallback;
    }

    juce::String bodyText (const DownloadManager::DownloadResult& r)
    {
        return Utf8Text::toString (r.data);
    }

    std::string setCookieOf (const DownloadManager::DownloadResult& r)
    {
        return r.responseHeaders.getValue ("set-cookie", {}).toStdString();
    }
} // namespace

ServerLogin::ServerLogin (const juce::File& folder, const juce::String& id, const juce::String& base)
    : dataFolder (folder), appId (id), serviceBase (base), downloadManager (3000, 1000)
{
    downloadManager.setConcurrentDownloadLimit (10);
    downloadManager.addListener (this);
    PrivateFiles::createFolder (dataFolder);
    // The name carries appId, so sign-ins for different ids can share one folder. The path must be
    // set before loadCredentials() reads it.
    credentialsFile = dataFolder.getChildFile ("credentials_" + appId + ".json");
    loadCredentials();
}

// The body runs before the members are destroyed, so downloadManager is still alive here and stops
// referring to this object first.
ServerLogin::~ServerLogin()
{
    downloadManager.removeListener (this);
}

// Appends to the caller's postData, which is taken as already encoded. With postData "v=1", user
// "a b" and password "x&y" the body starts "v=1&username=a%20b&password=x%26y". A password without
// a user is left out, and the avatar is represented by the MD5 of its stored file, if that has
// content.
juce::String ServerLogin::buildLoginBody (const juce::String& user, const juce::String& password, const juce::String& postData) const
{
    auto body = postData;
    if (user.isNotEmpty())
    {
        body << "&username=" << RequestBody::escape (user);
        if (password.isNotEmpty())
            body << "&password=" << RequestBody::escape (password);
    }

    juce::MemoryBlock avatar;
    if (avatarFile != juce::File() && avatarFile.loadFileAsData (avatar) && avatar.getSize() > 0)
        body << "&avatar=" << juce::MD5 (avatar).toHexString();
    return body;
}

// Returns what startAsyncDownload() gives for the request. The caller's callback runs last, after
// errorMessage, the account files and the cookies reflect the reply, so it can read the new state.
int ServerLogin::loginWithCredentials (juce::String user, juce::String password, juce::String postData, Callback callback)
{
    errorMessage.clear();
    const auto body = buildLoginBody (user, password, postData);
    const auto url = serviceBase + "/login/" + appId + "/";
    juce::WeakReference<ServerLogin> weak (this);

    return downloadManager.startAsyncDownload (
        url, body, [weak, callback] (DownloadManager::DownloadResult r)
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            if (! r.ok)
            {
                self->errorMessage = r.lastError.toStdString();
            }
            else
            {
                // The order matters: processReply() reloads the credentials, which sets cookieFile
                // and replaces the jar with the stored one. Cookies taken from the reply before
                // that would be overwritten in memory and, on a first sign-in, would have no file
                // to go to.
                self->processReply (bodyText (r));
                self->updateCookies (setCookieOf (r));
            }
            if (callback)
                callback (r); },
        {},
        getCookieHeader(),
        ReplyLimits::signIn);
}

// Without a user the body holds at most the avatar digest, so the cookie header alone identifies
// the session. With a void jar no request is made and the result is -1.
int ServerLogin::loginWithCookies (Callback callback)
{
    if (cookies.isVoid())
        return -1;
    return loginWithCredentials ({}, {}, {}, std::move (callback));
}

void ServerLogin::logout()
{
    // Taken before the jar is emptied, because the service needs the old session's cookies to know
    // which one to end.
    const auto header = getCookieHeader();

    // The session ends here, whatever the service answers: no silent sign-in with it later.
    cookies.set ({});
    if (cookieFile != juce::File() && cookieFile.exists() && ! cookieFile.deleteFile())
        Logging::logMessage ("Failed to delete the stored session", LogLevel::ERR);

    juce::WeakReference<ServerLogin> weak (this);
    downloadManager.startAsyncDownload (
        serviceBase + "/logout/", {}, [weak] (DownloadManager::DownloadResult r)
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            if (! r.ok)
                self->errorMessage = r.lastError.toStdString();
            else
                self->processReply (bodyText (r)); },
        {},
        header,
        ReplyLimits::signIn);
}

// Unlike a sign-in, the reply's body is left to the callback; only its cookies are taken over
// here.
int ServerLogin::serverGet (juce::String url, Callback callback, juce::int64 maxBytes)
{
    juce::WeakReference<ServerLogin> weak (this);
    return downloadManager.startAsyncDownload (
        url, {}, [weak, callback] (DownloadManager::DownloadResult r)
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            if (! r.ok)
                self->errorMessage = r.lastError.toStdString();
            else
                self->updateCookies (setCookieOf (r));
            if (callback)
                callback (r); },
        {},
        getCookieHeader(),
        maxBytes);
}

void ServerLogin::cancelAllRequests()
{
    // Removed first, so that notifications raised by the cancelling do not reach this object as a
    // listener.
    downloadManager.removeListener (this);
    downloadManager.cancelAllDownloads();
}

// Rebuilds the account state from disk. cookieFile and avatarFile are set only when the
// credentials file has text; otherwise no stored session is read, and updateCookies() has no file
// to write to.
void ServerLogin::loadCredentials()
{
    username.clear();
    cookieFile = juce::File();
    avatarFile = juce::File();

    const auto text = Utf8Text::loadFile (credentialsFile);
    if (text.isNotEmpty())
    {
        const auto record = parseWithComments (text);
        const auto user = memberText (record, "username", {});
        // Each name falls back to the one before it: a record with only the username "ann" gives
        // "ann" for all three.
        const auto first = memberText (record, "firstname", user);
        const auto full = memberText (record, "fullname", first);
        username = user.toStdString();
        firstname = first.toStdString();
        fullname = full.toStdString();
        cookieFile = dataFolder.getChildFile ("cookies_" + appId + ".json");
        avatarFile = dataFolder.getChildFile ("avatar.png");
    }

    cookies.set ({});
    const auto cookieText = cookieFile == juce::File() ? juce::String() : Utf8Text::loadFile (cookieFile);
    // The size test lets a file that has bytes but yields no text reach the shape check too,
    // instead of passing for an absent session.
    if (cookieText.isNotEmpty() || (cookieFile != juce::File() && cookieFile.getSize() > 0))
    {
        const auto stored = parseWithComments (cookieText);
        if (CookieJar::isJarShape (stored))
            cookies.set (stored);
        else
            Logging::logMessage ("Ignoring the stored session: " + cookieFile.getFileName() + " is not a cookie jar",
                                 LogLevel::WARN);
    }
}

// Clears errorMessage, then acts on the reply's status: "success" stores the members and reloads
// the account, "error" keeps the service's message. An empty reply, one that is not an object or
// any other status changes nothing more.
void ServerLogin::processReply (juce::String replyText)
{
    errorMessage.clear();
    if (replyText.isEmpty())
        return;

    const auto reply = parseWithComments (replyText);
    auto* object = reply.getDynamicObject();
    if (object == nullptr)
        return;

    const auto status = object->getProperty ("status").toString();
    if (status == "success")
    {
        // Taken out so that the loop sees only members that may name files.
        object->removeProperty ("status");
        for (auto& member : object->getProperties())
            writeReplyMember (member.name.toString(), member.value);
        // Must follow the writes, since it reads the files they have just replaced.
        loadCredentials();
    }
    else if (status == "error")
    {
        errorMessage = object->getProperty ("message").toString().toStdString();
    }
}

void ServerLogin::writeReplyMember (const juce::String& memberName, const juce::var& value)
{
    const auto fileName = AccountFiles::fileNameForMember (memberName);
    if (fileName.isEmpty())
        return;

    // The file name derives from the reply, so it has to be permitted for this appId before a path
    // is built from it.
    if (! AccountFiles::mayReplyWrite (fileName, appId))
    {
        Logging::logMessage ("Ignored reply member naming the file " + fileName.quoted(), LogLevel::WARN);
        return;
    }

    const auto file = dataFolder.getChildFile (fileName);
    // The part after the last underscore selects the format: a name ending in "_json" has its
    // value written as JSON text, the others carry Base64 text that is decoded to bytes.
    const auto extension = memberName.fromLastOccurrenceOf ("_", false, false);

    if (extension == "json")
    {
        AccountFiles::writePrivate (file, toJsonText (value));
        return;
    }

    const auto bytes = AccountFiles::decodeBase64Prefix (value.toString());
    if (fileName == "avatar.png")
    {
        // Checked before writing, so a rejected picture leaves the old file untouched.
        if (const auto problem = AccountFiles::avatarProblem (bytes); problem.isNotEmpty())
        {
            Logging::logMessage ("Keeping the previous avatar: the new one is " + problem, LogLevel::WARN);
            return;
        }
    }
    if (! AccountFiles::writePrivate (file, bytes.getData(), bytes.getSize()))
        Logging::logMessage ("Error overwriting file: " + fileName, LogLevel::ERR);
    else if (! file.existsAsFile())
        Logging::logMessage (fileName + " written but it does not exist.", LogLevel::ERR);
}

juce::String ServerLogin::getCookieHeader() const { return cookies.header(); }

// A reply without cookies leaves the jar and its file as they are. Otherwise the file receives
// what rebuild() returns, provided that loadCredentials() has set cookieFile.
void ServerLogin::updateCookies (std::string setCookieValue)
{
    if (setCookieValue.empty())
        return;

    const auto persistent = cookies.rebuild (Utf8Text::toString (setCookieValue));

    if (cookieFile != juce::File())
        if (! AccountFiles::writePrivate (cookieFile, toJsonText (persistent)))
            Logging::logMessage ("Failed to save cookies", LogLevel::ERR);
}

} // namespace Tazu
