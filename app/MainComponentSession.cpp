/*
 * Takes the session from start-up to a loaded catalogue and, in an unattended run, on to the batch
 * install and the exit. The update check leads to the licence check and that to the sign-in, with
 * callbacks and dialog answers starting the next step. A sign-in ends in a "load_data" or
 * "show_login" message for actionListenerCallback, or in exit code 1 when an unattended one fails.
 * The batch waits on pollTimer twice, first for the start-up scans and then for the queue to
 * drain. Callbacks of requests, delays and posted messages hold weak or safe pointers, because the
 * component may be gone when they run.
 */
#include "MainComponent.h"

#include "AppInfo.h"
#include "AppSettings.h"
#include "CommandLineOptions.h"
#include "SessionTexts.h"
#include "StandardInputPassword.h"
#include "controller/VersionHistory.h"
#include "views/settings/GUI_SettingsFrame.h"

#include <BinaryData.h>
#include <Logging.h>
#include <SystemProbes.h>
#include <platform/KnownFolders.h>

#include <iostream>
#include <utility>

namespace
{
void logInfo (const juce::String& text)
{
    Tazu::Logging::logMessage (text, Tazu::LogLevel::INFO);
}

void logError (const juce::String& text)
{
    Tazu::Logging::logMessage (text, Tazu::LogLevel::ERR);
}

// A request that went through is not yet a sign-in: serverLogin must also hold no error message.
bool signInSucceeded (const Tazu::DownloadManager::DownloadResult& result, const Tazu::ServerLogin& login)
{
    return result.ok && login.errorMessage.empty();
}

juce::String serviceError (const Tazu::ServerLogin& login)
{
    return juce::String::fromUTF8 (login.errorMessage.c_str());
}
} // namespace

void MainComponent::quitApplication (int returnValue)
{
    behaviour->quit (returnValue);
}

// Polynomial hash over the characters: "ab" gives 97 * 31 + 98 = 3105, and an empty text gives 0.
// The result is stored in the settings as the accepted licence, so a change to the formula makes
// every user accept again.
int MainComponent::eulaHash (const juce::String& text)
{
    // Unsigned, so that a long text wraps around; signed overflow would be undefined.
    juce::uint32 h = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();
    return (int) h;
}

// An unknown resource name gives a null pointer and so an empty text. The size is passed on
// because the data is read by length.
juce::String MainComponent::eulaText()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("eula_md", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

void MainComponent::parseCommandLine()
{
    auto options = CommandLineOptions::parse (juce::JUCEApplicationBase::getCommandLineParameterArray(),
                                              juce::SystemStats::getEnvironmentVariable (CommandLineOptions::passwordVariable, {}));

    if (options.passwordSource == CommandLineOptions::PasswordSource::standardInput)
    {
        // Read off the message thread: the window shows while the input is still open.
        passwordPending = true;
        StandardInputPassword::read (std::cin, [weak = juce::WeakReference<MainComponent> (this)] (juce::String password)
                                     {
                                         if (auto* self = weak.get())
                                             self->passwordRead (password);
                                         password.clear(); });
    }

    commandLineUsername = options.username;
    commandLinePassword = options.password;
    // From here on commandLinePassword holds the password, until loginUser has used or dropped it.
    options.password.clear();
    unattended = options.unattended;

    if (unattended)
    {
        logInfo ("Unattended install: installing and updating everything this account owns");
        productManager.skipSelfUpdate = true;
        productManager.queueRequiredPlugins = false; // their installers are skipped
    }
}

// Works whichever comes first. If loginUser already ran and had to wait, it is called again here;
// if not, it later finds the password stored.
void MainComponent::passwordRead (juce::String password)
{
    commandLinePassword = password;
    password.clear();
    // Must be cleared before loginUser runs, or that call would start waiting again.
    passwordPending = false;
    if (std::exchange (signInWaitsForPassword, false))
        loginUser();
}

// The dialog opens later and quits only when answered, so this returns at once: a caller that gets
// false has to stop the start-up itself.
bool MainComponent::checkWriteAccess()
{
    if (canWriteToMakerFolder())
        return true;

    const auto folder = Tazu::KnownFolders::makerDocumentsFolder().getFullPathName();
    logError ("No write access to public documents folder: " + folder);
    showDialog ("Error",
                "Tazu Dorvo does not have write access to *{file}*.\n\nPlease fix file permissions and restart Tazu Dorvo.",
                " Exit ",
                [this] (int)
                { quitApplication(); },
                false,
                { { "file", folder } });
    return false;
}

void MainComponent::checkForUpdates()
{
    logInfo ("Checking for updates of Tazu Dorvo");
    autoUpdater.checkForUpdatesAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)] (juce::String version)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->updateFound (version); });
}

// An empty version means there is no update. The first two branches call checkEula themselves,
// since nothing else here would carry the start-up on; with an update to install, the sign-in is
// not reached.
void MainComponent::updateFound (const juce::String& version)
{
    if (version.isEmpty())
    {
        checkEula();
        return;
    }

    if (unattended)
    {
        logInfo ("Unattended install: skipping the update to version " + version);
        checkEula();
        return;
    }

    showDialog ("Update", "Tazu Dorvo will now update to version " + version, " Continue", [this, version] (int)
                { installUpdates (version); });
}

void MainComponent::installUpdates (const juce::String& version)
{
    showDialog ("Update", "Updating to version " + version + "...", {});
    // Only a failure is handled here. After a success this callback leaves the notice standing,
    // and it has no button to close it.
    autoUpdater.updateNowAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)] (bool ok)
                                {
                                    if (safeThis != nullptr && ! ok)
                                        safeThis->errorReported ("Update has failed to download"); });
}

// Compares the hash of the bundled licence with the one last accepted, so a changed text is asked
// about again without a version number to maintain.
void MainComponent::checkEula()
{
    const auto hash = eulaHash (eulaText());

    // Storing the hash first lets the test below pass, and the unattended run falls through to
    // loginUser.
    if (unattended && AppSettings::read (settings, AppSettings::eulaVersion) != hash)
    {
        logInfo ("Unattended install: accepting the EULA");
        storeEulaVersion();
    }

    if (AppSettings::read (settings, AppSettings::eulaVersion) != hash)
    {
        // The dialog opens from handleAsyncUpdate on a later turn of the message loop, and this
        // flag tells that method what it was woken for.
        eulaPending = true;
        triggerAsyncUpdate();
        return;
    }

    loginUser();
}

void MainComponent::clearDialogComponents()
{
    // The dialog forgets lent components without taking them out: take them back first.
    for (auto* lent : std::initializer_list<juce::Component*> { &eulaViewer, &eulaTickBox, &progressBar })
        dialog.removeComponent (lent);
    dialog.clearComponents();
}

void MainComponent::handleAsyncUpdate()
{
    if (eulaPending)
    {
        eulaPending = false;
        showEulaDialog();
    }
}

void MainComponent::storeEulaVersion()
{
    AppSettings::write (settings, AppSettings::eulaVersion, eulaHash (eulaText()));
}

// showDialog only posts the opening, so the dialog can still be filled and laid out here before it
// appears. The tick box is cleared each time, which means a user who comes back from the error
// message has to tick it again.
void MainComponent::showEulaDialog()
{
    showDialog ("EULA", {}, " Decline | Proceed ", [this] (int index)
                { eulaAnswered (index); });

    clearDialogComponents();

    eulaViewer.setTitle ("End User License Agreement");
    // In a window of 1200 by 900 the viewer gets 800 by 500, and the tick box below is 400 wide.
    eulaViewer.setSize (getWidth() - 400, getHeight() - 400);
    eulaViewer.setText (eulaText());
    eulaViewer.setStyle (VersionHistory::makeStyle (VersionHistory::Palette::application, *this));

    eulaTickBox.setToggleState (false, juce::dontSendNotification);
    eulaTickBox.setButtonText ("I accept the terms in the License Agreement");
    eulaTickBox.setSize (getWidth() - 800, 25);

    auto* spacer = new juce::Component();
    spacer->setSize (25, 25);

    // Has to follow showDialog, which sets the default geometry and would overwrite these margins.
    // The button height and footer inset equal the defaults.
    dialog.margins = { 90, 50, 50, 50 };
    dialog.setButtonHeight (35);
    dialog.footerInset = 36;

    // The members go in with true, the spacer made with new goes in with false.
    // clearDialogComponents takes back the lent members by name; the spacer is not in its list.
    dialog.addComponent (&eulaViewer, true);
    dialog.addComponent (spacer, false);
    dialog.addComponent (&eulaTickBox, true);

    // Repeats the sizes above so that the contents follow the window. A set onLayout also makes
    // dialogIsPlain false, so a notice that covers this dialog does not bring it back.
    dialog.onLayout = [this]
    {
        eulaViewer.setSize (getWidth() - 400, getHeight() - 400);
        eulaTickBox.setSize (getWidth() - 800, 25);
    };
}

// "Proceed" is index 1, and any other answer quits. Proceeding without the tick leads to the error
// message and back to the licence.
void MainComponent::eulaAnswered (int index)
{
    clearDialogComponents();
    // Otherwise the callback would go on sizing the licence controls during the layout of a later
    // dialog.
    dialog.onLayout = nullptr;

    if (index != 1)
    {
        quitApplication();
        return;
    }

    // The tick box is a member, so its state can still be read after it was taken out of the
    // dialog.
    if (eulaTickBox.getToggleState())
    {
        storeEulaVersion();
        loginUser();
        return;
    }

    // Opens the error from a later timer call, once the handling of this button press is over.
    juce::Timer::callAfterDelay (50, [safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                 {
                                     if (safeThis != nullptr)
                                         safeThis->showEulaError(); });
}

// Closing the message opens the licence again, so the loop ends only with an accepted licence or
// with "Decline".
void MainComponent::showEulaError()
{
    showDialog ("EULA", "You must accept the EULA to continue", " OK ", [this] (int)
                { juce::Timer::callAfterDelay (50, [safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                               {
                                                     if (safeThis != nullptr)
                                                         safeThis->showEulaDialog(); }); });
}

// Tries the sources in a fixed order: a name with a password still being read, a name with a
// password at hand, then the saved cookies. The login form is the last resort.
void MainComponent::loginUser()
{
    auto safeThis = juce::Component::SafePointer<MainComponent> (this);

    // Without a user name the pending password is of no use, so the sign-in does not wait for it
    // and goes on to the cookies.
    if (passwordPending && commandLineUsername.isNotEmpty())
    {
        logInfo ("Waiting for the password on standard input");
        signInWaitsForPassword = true;
        return;
    }

    if (commandLineUsername.isNotEmpty() && commandLinePassword.isNotEmpty())
    {
        logInfo ("Signing in as " + commandLineUsername + " from the command line");
        serverLogin.loginWithCredentials (commandLineUsername, commandLinePassword, SessionTexts::signInFormData(), [safeThis] (Tazu::DownloadManager::DownloadResult result)
                                          {
                                              if (safeThis != nullptr)
                                                  safeThis->commandLineSignInAnswered (result); });
        // The request holds its own copy; this one is not needed again.
        commandLinePassword.clear();
        return;
    }

    commandLinePassword.clear(); // a password without a name is never sent

    const auto sent = serverLogin.loginWithCookies ([safeThis] (Tazu::DownloadManager::DownloadResult result)
                                                    {
                                                        if (safeThis == nullptr)
                                                            return;
                                                        safeThis->sendActionMessage (signInSucceeded (result, safeThis->serverLogin) ? "load_data" : "show_login"); });
    // A return value of -1 opens the login form at once; otherwise the callback above picks the
    // message when the answer arrives.
    if (sent == -1)
        sendActionMessage ("show_login");
}

void MainComponent::commandLineSignInAnswered (const Tazu::DownloadManager::DownloadResult& result)
{
    if (signInSucceeded (result, serverLogin))
    {
        sendActionMessage ("load_data");
        return;
    }

    logError ("Sign in failed: " + SessionTexts::failureReason (serviceError (serverLogin), SessionTexts::Caller::commandLine, false));
    // Nobody can fill in a form in an unattended run, so it ends with exit code 1 for the caller
    // to see; an attended run falls back to the login form.
    if (unattended)
    {
        quitApplication (1);
        return;
    }
    sendActionMessage ("show_login");
}

void MainComponent::submitLoginForm()
{
    auto safeThis = juce::Component::SafePointer<MainComponent> (this);
    serverLogin.loginWithCredentials (loginDialog.emailField.editor.getText(), loginDialog.passwordField.editor.getText(), SessionTexts::signInFormData(), [safeThis] (Tazu::DownloadManager::DownloadResult result)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->formSignInAnswered (result); });
}

void MainComponent::formSignInAnswered (const Tazu::DownloadManager::DownloadResult& result)
{
    if (signInSucceeded (result, serverLogin))
    {
        // Sent before "load_data", so the form is hidden by the time the products reload.
        sendActionMessage ("hide_login");
        sendActionMessage ("load_data");
        return;
    }

    const auto reason = SessionTexts::failureReason (serviceError (serverLogin), SessionTexts::Caller::form, juce::SystemStats::getOperatingSystemType() == juce::SystemStats::Windows7);
    // Only the password is emptied; the address stays as typed for the next attempt. Unlike in
    // showLogin, true tells the editor's listeners about the change.
    loginDialog.passwordField.editor.setText ({}, true);
    loginDialog.setError (reason);
    loginDialog.setEnabled (true);
}

// The unattended test comes first, so an expired session also ends such a run with exit code 1
// instead of opening a login form.
void MainComponent::catalogueFailed (const juce::String& reason, bool sessionExpired)
{
    if (unattended)
    {
        // Nobody is there to sign in again or to try again.
        logError ("Unattended install: stopped, the product catalog could not be loaded: " + reason);
        quitApplication (1);
        return;
    }

    if (sessionExpired)
    {
        logInfo ("The session has expired: signing in again");
        sendActionMessage ("show_login");
        return;
    }

    showDialog ("Error",
                "Tazu Dorvo could not load your products: *{reason}*.\n\nCheck your internet connection and try again.",
                " Exit | Try again ",
                [this] (int index)
                {
                    if (index == 1)
                        sendActionMessage ("load_data");
                    else if (index == 0)
                        quitApplication();
                },
                false,
                { { "reason", reason } });
}

// A missing drive ends the check early: the library folders are not verified until the user has
// quit or reset the locations.
void MainComponent::checkPaths()
{
    const auto drives = productManager.checkContentDrives();
    if (! drives.ok)
    {
        // The families are copied into the callback, because drives is gone by the time the user
        // answers.
        showDialog ("Setup", "Content drive not available. Please reconnect external drive and restart or reset to default location?", " Quit | Reset ", [this, families = drives.families] (int index)
                    {
                        if (index == 0)
                            quitApplication();
                        else if (index == 1)
                        {
                            settingsFrame->setDefaultFolders (families);
                            settingsFrame->productsChanged();
                        } });
        return;
    }

    if (! productManager.verifyContentFolders())
        showDialog ("Setup", "Creating library folders", {});
}

void MainComponent::startBatchInstall()
{
    batchStarted = true;

    // A fresh installation learns its products' states from the start-up scans that the
    // catalogue queued; the batch waits for them, or it would find nothing to install.
    auto readyTicks = std::make_shared<int> (0);
    // Two ready ticks in a row are needed, and a busy one sets the count back to 0. Ready, busy,
    // ready, ready therefore starts the batch on the fourth tick, about a second after the start.
    // The count is shared so that it lasts from tick to tick.
    pollTimer.onTimer = [this, readyTicks]
    {
        *readyTicks = startupChecksDone() ? *readyTicks + 1 : 0;
        if (*readyTicks < 2)
            return;
        // Stopped before queueBatch, which may start the same timer again with another callback;
        // stopping it afterwards would end that polling.
        pollTimer.stopTimer();
        queueBatch();
    };
    pollTimer.startTimer (250);
}

// One pending task, or one family with a first-run job, is enough to hold the batch back.
bool MainComponent::startupChecksDone() const
{
    if (productManager.getPendingTasks() > 0)
        return false;
    for (const auto& family : productManager.getFamilies())
        if (productManager.hasFirstRunJob (family))
            return false;
    return true;
}

// Takes a list of the product ids once and resets the position and count, which queueBatchPart
// then carries from message to message.
void MainComponent::queueBatch()
{
    batchIds = productManager.getProductIds();
    batchNext = 0;
    batchQueued = 0;
    queueBatchPart();
}

void MainComponent::queueBatchPart()
{
    // A share of the batch per message, so that the window keeps answering meanwhile.
    constexpr double sliceMs = 20.0;
    // The time is tested before each product, so one that has begun is always completed and a
    // share may run a little over the limit.
    const auto sliceEnd = juce::Time::getMillisecondCounterHiRes() + sliceMs;
    // A reference, so the count adds up over all shares and the log line at the end gives the
    // total.
    int& count = batchQueued;
    while (batchNext < batchIds.size() && juce::Time::getMillisecondCounterHiRes() < sliceEnd)
    {
        const auto id = batchIds[batchNext++];
        // The list was taken before the first share, and a product may have gone since.
        if (! productManager.hasProduct (id))
            continue;
        const auto& product = productManager.getProduct (id);
        if (product.info.category == "main")
        {
            logInfo ("Unattended install: skipping " + product.info.displayName + " (installer)");
            continue;
        }
        // Loaded once, so both comparisons see the same status even if another thread changes it
        // in between.
        const auto status = product.status.load();
        if (status == product::Instance::download || status == product::Instance::update)
        {
            productManager.queueDownload (id, true);
            ++count;
        }
    }

    // batchNext marks where the next share goes on. Returning here keeps the summary and the
    // polling below for the last share.
    if (batchNext < batchIds.size())
    {
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->queueBatchPart(); });
        return;
    }
    batchIds.clear();

    logInfo ("Unattended install: queued " + juce::String (count) + " product(s)");

    if (count == 0)
    {
        logInfo ("Unattended install: everything is already up to date");
        // Nothing was queued by this batch, but other work may still be running, so the exit waits
        // for that as well.
        quitWhenIdle();
        return;
    }

    pollTimer.onTimer = [this]
    { pollUnattended(); };
    pollTimer.startTimer (1000);
}

void MainComponent::pollUnattended()
{
    // An installer may still run after its download has left the queue.
    if (isBusy())
        return;
    pollTimer.stopTimer();
    logInfo ("Unattended install: finished");
    quitApplication();
}

// Tests at once and then every second, so an idle program quits without waiting for the first
// tick.
void MainComponent::quitWhenIdle()
{
    auto quitOnceIdle = [this]
    {
        if (isBusy())
            return false;
        pollTimer.stopTimer();
        quitApplication();
        return true;
    };
    if (quitOnceIdle())
        return;
    // The callback keeps its own copy of the lambda, since the local one ends with this method.
    pollTimer.onTimer = [quitOnceIdle]
    { quitOnceIdle(); };
    pollTimer.startTimer (1000);
}

void MainComponent::setUpCrashReporter()
{
    crashReporter.setup ("dorvo", AppInfo::name, AppInfo::version, AppInfo::applicationDataFolder().getChildFile ("crashes"), 999999, AppInfo::serviceBaseUrl() + "/crash/");
    crashReporter.startUpload (2000,
                               juce::Time (AppSettings::read (settings, AppSettings::lastCrashUpload)),
                               [safeThis = juce::Component::SafePointer<MainComponent> (this)] (bool ok, juce::Time newest)
                               {
                                   // The stored time moves forward only after a successful upload;
                                   // after a failure the next start begins again from the old one.
                                   if (safeThis != nullptr && ok)
                                       AppSettings::write (safeThis->settings, AppSettings::lastCrashUpload, newest.toMilliseconds());
                               });
}
