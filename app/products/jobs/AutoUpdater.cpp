/*
 * Checks for a newer version, fetches its installer and starts it. A check leaves the accepted
 * https address in installerUrl, and the update calls read it from there, so a check has to
 * succeed first. Both update paths use downloadInstaller, which keeps the body in memory, and then
 * runInstaller, which writes it to disk, checks the signature and starts it. The asynchronous
 * calls each cancel the other's running transfer.
 */
#include "AutoUpdater.h"

#include "../ProductFolders.h"
#include "../ProductLog.h"
#include "DetachedProcess.h"
#include "InstallerSignature.h"

#include <AppIdentity.h>
#include <AsyncDownload.h>
#include <BuildSettings.h>
#include <CurlInputStream.h>
#include <JsonText.h>
#include <SystemProbes.h>
#include <UrlStreams.h>
#include <Utf8Text.h>

#include <atomic>

namespace
{
constexpr const char* appVersion = Tazu::AppIdentity::version;
constexpr const char* installerName = "Tazu Dorvo Setup.exe";

bool isHttps (const juce::URL& url)
{
    return url.toString (false).startsWithIgnoreCase ("https://");
}
} // namespace

//==============================================================================
/** Reads the installer on its own thread and hands the bytes to the message thread.
    Destroying it cancels the transfer and calls nothing back. */
class AutoUpdater::InstallerDownload : private juce::Thread, private juce::AsyncUpdater
{
public:
    InstallerDownload (juce::URL urlIn, std::function<void (bool, juce::MemoryBlock)> doneIn)
        : juce::Thread ("AsyncDownload"), url (std::move (urlIn)), done (std::move (doneIn))
    {
        startThread (juce::Thread::Priority::low);
    }

    ~InstallerDownload() override
    {
        // The order matters: once the thread has ended it can trigger no further update, so the
        // cancel catches a last one. Cancelling first would leave a gap in which a finishing run
        // could still post its result.
        signalThreadShouldExit();
        waitForThreadToExit (-1);
        cancelPendingUpdate();
    }

private:
    void run() override
    {
        // Both results are written before the update is triggered and read only in
        // handleAsyncUpdate, so they need no lock.
        ok = downloadInstaller (url, data, [this]
                                { return threadShouldExit(); });
        if (! threadShouldExit())
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        auto callback = done; // the callback may delete this object
        callback (ok, data);
    }

    juce::URL url;
    std::function<void (bool, juce::MemoryBlock)> done;
    bool ok = false;
    juce::MemoryBlock data;
};

//==============================================================================
AutoUpdater::AutoUpdater (ProductHost& hostIn) : host (hostIn) {}
// Defined here because the header only declares the two download classes, and unique_ptr needs the
// full types to delete them.
AutoUpdater::~AutoUpdater() = default;

juce::URL AutoUpdater::getUpdateUrl()
{
    return juce::URL (Tazu::BuildSettings::serviceBaseUrl() + "/update/" + appVersion + "/")
        .withParameter ("os", Tazu::AppIdentity::osKey)
        .withParameter ("os-version", getOSVersionString())
        .withParameter ("arch", isArm64Host() ? "arm" : "x64");
}

juce::URL AutoUpdater::parseUpdateReply (const juce::String& reply, const std::function<void (const juce::String&)>& onVersion)
{
    // Cleared first, so that a bad reply cannot leave the address of an earlier one in place.
    installerUrl = {};

    const auto parsed = Tazu::parseJson (reply);
    if (! parsed.isObject())
        return {};

    const auto version = parsed.getProperty ("version", {}).toString();
    const auto url = parsed.getProperty ("url_win", {}).toString();
    if (url.isEmpty())
        return {};

    juce::URL result (url);
    if (! isHttps (result))
    {
        productlog::write ("Update refused: the installer address is not https: " + result.toString (false), productlog::error);
        return {};
    }

    // Kept before the callback runs, so that the callback may start the update at once.
    installerUrl = result;
    if (version.isNotEmpty() && onVersion)
        onVersion (version);
    return result;
}

bool AutoUpdater::checkForUpdates()
{
    const auto reply = Tazu::readEntireTextStream (getUpdateUrl(), false, Tazu::ReplyLimits::updateCheck);
    // No version callback is passed, so a reply with an installer address but no version counts as
    // an update here, while checkForUpdatesAsync reports none.
    installerUrl = parseUpdateReply (reply, {});
    return ! installerUrl.isEmpty();
}

bool AutoUpdater::updateNow (std::function<bool()> shouldStop)
{
    juce::MemoryBlock body;
    // Without an accepted address installerUrl is empty, fails the https test inside and gives
    // false before anything is requested.
    if (! downloadInstaller (installerUrl, body, std::move (shouldStop)))
        return false;
    return runInstaller (body);
}

void AutoUpdater::checkForUpdatesAsync (std::function<void (juce::String)> callback)
{
    // Stops a running installer download and waits for its thread; the callback of that download
    // is then not called.
    installerDownload.reset();
    download = std::make_unique<Tazu::AsyncDownload> (
        getUpdateUrl(),
        [this, callback] (Tazu::AsyncDownload*, juce::MemoryBlock data, bool ok)
        {
            bool answered = false;
            auto answer = [&] (const juce::String& version)
            {
                answered = true;
                if (callback)
                    callback (version);
            };

            if (ok)
                parseUpdateReply (Tazu::Utf8Text::toString (data), answer);
            else
                installerUrl = {};

            // A reply with an installer but no version counts as no update here.
            if (! answered)
                answer ({});
        },
        5000,
        Tazu::ReplyLimits::updateCheck);
}

void AutoUpdater::updateNowAsync (std::function<void (bool)> callback)
{
    download.reset();
    // The download is a member and calls nothing back once it is destroyed, so this is alive.
    installerDownload = std::make_unique<InstallerDownload> (installerUrl, [this, callback] (bool ok, juce::MemoryBlock body)
                                                             {
                                                                 // The callback runs after runInstaller, so on
                                                                 // success the application has already been asked to
                                                                 // quit.
                                                                 const bool started = ok && runInstaller (body);
                                                                 if (callback)
                                                                     callback (started); });
}

juce::File AutoUpdater::getInstallerFile()
{
    return ProductFolders::temporary().getChildFile (installerName);
}

bool AutoUpdater::downloadInstaller (const juce::URL& url, juce::MemoryBlock& body, std::function<bool()> shouldStop)
{
    body.reset();
    if (! isHttps (url))
    {
        productlog::write ("Failed to download: the installer address is not https: " + url.toString (false), productlog::error);
        return false;
    }

    Tazu::CurlInputStream stream (url, false);
    stream.withNumRedirectsToFollow (5);
    if (! stream.connect (nullptr) || stream.isError())
    {
        productlog::write ("Failed to download: " + stream.getErrorText() + " " + url.toString (false), productlog::error);
        return false;
    }

    const auto status = stream.getStatusCode();
    if (status != 200)
    {
        productlog::write ("Download failed: HTTP " + juce::String (status) + " " + url.toString (false), productlog::error);
        return false;
    }

    juce::MemoryOutputStream out (body, false);
    juce::HeapBlock<char> buffer (65536);
    for (;;)
    {
        // Asked before each block of up to 64 KB, so a read in progress delays the stop until it
        // returns.
        if (shouldStop && shouldStop())
            return false;
        const auto got = stream.read (buffer, 65536);
        // End of data and a failed read both end the loop; the checks after it tell them apart.
        if (got <= 0)
            break;
        out.write (buffer, (size_t) got);
    }
    // Trims the block to the bytes written. It grows with spare room, and without this its size
    // could exceed the transfer and fail the length check below.
    out.flush();

    // A negative length means the server named none, and then only the error state counts. With a
    // length of 1000, a body of 999 bytes is refused.
    const auto expected = stream.getTotalLength();
    if (stream.isError() || (expected >= 0 && (juce::int64) body.getSize() != expected))
    {
        productlog::write ("Failed to download: incomplete installer " + url.toString (false), productlog::error);
        body.reset();
        return false;
    }
    return true;
}

bool AutoUpdater::runInstaller (const juce::MemoryBlock& installer)
{
    const auto file = getInstallerFile();

    bool written = false;
    {
        // A FileOutputStream appends to an existing file, so the installer of an earlier run has
        // to go first. The inner scope closes the stream before the file is measured, checked and
        // started.
        file.deleteFile();
        juce::FileOutputStream out (file);
        written = out.openedOk() && out.write (installer.getData(), installer.getSize());
        out.flush();
        written = written && out.getStatus().wasOk();
    }
    if (! written || file.getSize() != (juce::int64) installer.getSize())
    {
        productlog::write (juce::String ("Write failed: ") + installerName, productlog::error);
        return false;
    }

    // The check reads the file on disk, the same one that is started below, and not the block in
    // memory.
    if (! InstallerSignature::isValid (file))
    {
        productlog::write (juce::String ("Installer not started: no valid code signature: ") + installerName, productlog::error);
        return false;
    }

    file.setExecutePermission (true);

    juce::String error;
    if (! DetachedProcess::start ({ file.getFullPathName(), "/VERYSILENT" }, error))
    {
        productlog::write (juce::String ("Failed to start ") + installerName + ": " + error, productlog::error);
        return false;
    }

    productlog::write (juce::String ("Started ") + installerName + " /VERYSILENT", productlog::info);
    // Reached only after the installer has started; each failure above returns earlier and leaves
    // the application running.
    host.quit (0);
    return true;
}
