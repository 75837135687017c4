#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "../ProductHost.h"

#include <functional>
#include <memory>

namespace Tazu
{
class AsyncDownload;
}

/** Asks the content service whether a newer version of the application exists and, if
    so, downloads its signed installer, starts it with "/VERYSILENT" and quits.
    Threads: the blocking operations run on the calling thread (the download pool); the
    asynchronous ones are started on the message thread and call back there. One object
    is used by one thread; runInstaller may be called from any thread. */
class AutoUpdater
{
public:
    /** host is asked to quit once the installer has started; it outlives the updater. */
    explicit AutoUpdater (ProductHost& host = ProductHost::system());
    ~AutoUpdater();

    /** The update request: "/update/" + version + "/" with "os", "os-version" and "arch". */
    static juce::URL getUpdateUrl();

    /** The installer URL of an update reply; empty when the reply names none, or names one
        that is not https. Calls onVersion with the version when both are there. */
    juce::URL parseUpdateReply (const juce::String& reply, const std::function<void (const juce::String&)>& onVersion);

    /** Blocking: true when an update exists (its installer URL is then kept). */
    bool checkForUpdates();

    /** Blocking: downloads the kept installer and runs it; true when it was started. */
    bool updateNow (std::function<bool()> shouldStop = {});

    /** The version of an update, or an empty text for none or a failed check; exactly one
        call, on the message thread. A new request replaces a running one. */
    void checkForUpdatesAsync (std::function<void (juce::String)> callback);

    /** true when the installer was downloaded, checked and started; exactly one call, on
        the message thread. */
    void updateNowAsync (std::function<void (bool)> callback);

    /** Writes the installer to "Tazu Dorvo Setup.exe" in the temporary folder, checks its
        signature, starts it with the single argument "/VERYSILENT" and asks the
        application to quit. Nothing is started when the write or the check fails. */
    bool runInstaller (const juce::MemoryBlock& installer);

    /** The installer file in the temporary folder. */
    static juce::File getInstallerFile();

    /** The whole body at an https URL, only from a complete 200 reply. Blocking. */
    static bool downloadInstaller (const juce::URL& url, juce::MemoryBlock& body, std::function<bool()> shouldStop);

    const juce::URL& getInstallerUrl() const { return installerUrl; }

private:
    class InstallerDownload;

    ProductHost& host;
    std::unique_ptr<Tazu::AsyncDownload> download;
    std::unique_ptr<InstallerDownload> installerDownload;
    juce::URL installerUrl;

    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
