#pragma once

#include "AppBehaviour.h"
#include "DialogRequest.h"

#include "products/Metadata.h"
#include "products/ProductManager.h"
#include "products/jobs/AutoUpdater.h"

#include <CrashReporter.h>
#include <CurlManager.h>
#include <ServerLogin.h>

#include <FocusHighlighter.h>
#include <MarkdownViewer.h>
#include <ModalDialog.h>
#include <ModalLogin.h>
#include <effects/LambdaTimer.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class AccountMenu;
class Controller;
class ProgressFormatter;
class GUI_Background;
class GUI_Avatar;
class GUI_Sidebar;
class GUI_ContentArea;
class GUI_SettingsFrame;
class GUI_LoadingScreen;

/** The main window's content and the owner of the signed-in session: the account
    session, the product manager with its jobs, the metadata cache, the controller, every
    view, the one message dialog and the sign-in form. It runs the session flow from the
    command line to the loaded catalogue (MainComponentSession.cpp), receives the
    program's action messages (MainComponentActions.cpp) and opens every dialog
    (MainComponentDialogs.cpp). Message thread only, except sendActionMessage. */
class MainComponent : public juce::Component,
                      public juce::ActionBroadcaster,
                      public juce::ActionListener,
                      public juce::AsyncUpdater,
                      public ProductManager::Listener
{
public:
    static constexpr int sidebarWidth = 168;
    static constexpr int contentTop = 28;
    static constexpr int contentRightInset = 14;
    static constexpr int contentBottomInset = 14;
    static constexpr int initialSize = 1113;
    static constexpr int avatarSize = 49;
    static constexpr int loginDialogWidth = 1013;
    static constexpr int queueViewIndex = -1;
    static constexpr int settingsViewIndex = -2;

    /** behaviour: how the session reaches dialogs, the quit, the clock, volumes and the
        folder chooser; a MainBehaviour when none is given. */
    explicit MainComponent (Tazu::JsonFile& settings, std::unique_ptr<AppBehaviour> behaviour = {});
    ~MainComponent() override;

    //==============================================================================
    // Views (MainComponent.cpp)
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    /** Runs f once the window's first frame is drawn (work the first frame does not need
        waits for it: start-up probes, first-start saves). After that frame, or when the
        component is not on screen, f runs through a message. Message thread. */
    void afterFirstFrame (std::function<void()> f);

    /** >= 0 a family's content view, -1 the download queue, -2 the settings. Leaving the
        settings is refused while a family has no usable library folder. */
    void showView (int index);

    void productsChanged() override;
    void errorReported (const juce::String& message) override;
    /** An expired session opens the sign-in form, another failure an error dialog that
        tries again; in unattended mode the run ends with 1. (MainComponentSession.cpp) */
    void catalogueFailed (const juce::String& reason, bool sessionExpired) override;
    void taskStateChanged (Task task, State state, float progressValue) override;

    //==============================================================================
    // Action messages and quitting (MainComponentActions.cpp)
    void actionListenerCallback (const juce::String& message) override;

    /** Work is queued or an installer runs. */
    bool isBusy() const;

    /** Shows the quit dialog that fits: wait for the installer, or cancel and exit. */
    void askUserToQuit();

    //==============================================================================
    // Dialogs (MainComponentDialogs.cpp)

    /** Fills the one message dialog and opens it later on the message thread (so a
        result never runs before the caller returned). buttons are "|"-separated labels;
        skip answers with the last button without asking. A second request replaces an
        open dialog and drops its result action; only a notice (no buttons) that covers a
        plain question or message (no lent components) keeps it, and shows it again when
        the notice ends (closeDialog). */
    void showDialog (const juce::String& title,
                     const juce::String& message,
                     const juce::String& buttons,
                     std::function<void (int)> onResult = {},
                     bool skip = false,
                     const DialogSubstitutions& substitutions = {});

    /** showDialog of the MainComponent at or above origin; nothing when there is none. */
    static void showDialogFrom (juce::Component* origin,
                                const juce::String& title,
                                const juce::String& message,
                                const juce::String& buttons,
                                std::function<void (int)> onResult = {},
                                bool skip = false,
                                const DialogSubstitutions& substitutions = {});

    /** showDialogFrom, answered at once with the last (confirming) button when the
        boolean at settingKey (default true) is false. */
    static void confirmDestructiveFrom (juce::Component* origin,
                                        const juce::String& title,
                                        const juce::String& message,
                                        const juce::String& buttons,
                                        std::function<void (int)> onResult,
                                        const std::optional<juce::String>& settingKey,
                                        const DialogSubstitutions& substitutions = {});

    /** An "Error" dialog with "OK" over the MainComponent at or above origin. */
    static void showErrorFrom (juce::Component* origin, const juce::String& message);

    /** The MainComponent at or above a component, null when there is none. */
    static MainComponent* findFrom (juce::Component* origin);

    /** Shows a dialog made for one answer over this component and deletes it after the
        press has been handled (later, never inside its own button's callback). */
    void showOwnedDialog (std::shared_ptr<Tazu::ModalDialog> ownedDialog, std::function<void (int)> onResult = {});

    //==============================================================================
    // Session flow (MainComponentSession.cpp)
    void handleAsyncUpdate() override;

    /** The hash under which an accepted licence text is stored in "/eula_version". */
    static int eulaHash (const juce::String& text);

    /** The embedded licence-agreement text. */
    static juce::String eulaText();

    /** Ends the run with a return value, through the behaviour. */
    void quitApplication (int returnValue = 0);

    /** The outside world of this session, handed to the controller and the views. */
    AppBehaviour& getBehaviour() noexcept { return *behaviour; }

    /** The component ID of the one message dialog (window tests find it by it). */
    static constexpr const char* dialogId = "dialog";

    /** The product manager of the session. */
    ProductManager& getProductManager() noexcept { return productManager; }

    /** The account menu (the avatar's click). */
    void showAccountMenu();

private:
    /** The account menu, made (with the log window) on the first call. */
    AccountMenu& getAccountMenu();

    // Session flow (MainComponentSession.cpp).
    void parseCommandLine();
    bool checkWriteAccess();
    void checkForUpdates();
    void updateFound (const juce::String& version);
    void installUpdates (const juce::String& version);
    void checkEula();
    void storeEulaVersion();
    void showEulaDialog();
    void eulaAnswered (int index);
    void clearDialogComponents();
    void showEulaError();
    void loginUser();
    void submitLoginForm();
    void checkPaths();
    void startBatchInstall();
    bool startupChecksDone() const;
    void queueBatch();
    void queueBatchPart();
    void pollUnattended();
    void setUpCrashReporter();
    void firstFrameDrawn();
    void quitWhenIdle();
    void passwordRead (juce::String password);
    void commandLineSignInAnswered (const Tazu::DownloadManager::DownloadResult& result);
    void formSignInAnswered (const Tazu::DownloadManager::DownloadResult& result);

    // Action messages (MainComponentActions.cpp).
    void showLogin();
    void logout();
    void loadData();
    void showPermissionError (const juce::String& message);
    void startFirstRunDialog();
    void endFirstRunDialog();

    /** Ends a notice ("install:finished", "verifycontent:", "firstrun:end", the end of a
        move): hides the dialog when it shows a notice (a dialog with buttons waits for its
        answer) and shows again what the notice covered; a notice without buttons whose
        opening is still posted then stays closed. */
    void closeDialog();
    /** Sets up and shows the shared dialog for a request whose opening was posted. */
    void openDialog (const DialogRequest& request);
    /** Whether the shared dialog shows nothing but its text and buttons. */
    bool dialogIsPlain() const;
    void useDefaultDialogGeometry();
    void lendProgressBarToDialog (const juce::String& title, const juce::String& message);
    void takeProgressBarBack();

    // Members in the order they are built (and destroyed in reverse).
    std::unique_ptr<AppBehaviour> behaviour;
    std::shared_ptr<Tazu::CurlManager> curlManager;
    Tazu::FocusHighlighter focusHighlighter;
    AutoUpdater autoUpdater;
    Tazu::JsonFile& settings;
    Tazu::CrashReporter crashReporter;
    std::unique_ptr<GUI_Background> background;
    Tazu::ModalLogin loginDialog { loginDialogWidth };
    Tazu::ServerLogin serverLogin;
    Tazu::ModalDialog dialog;
    int dialogCloses = 0; // counts closeDialog
    std::optional<DialogRequest> shownQuestion; // the plain dialog with buttons that is shown
    std::optional<DialogRequest> coveredQuestion; // that dialog, while a notice covers it
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    bool eulaPending = false;
    juce::String commandLineUsername, commandLinePassword;
    bool passwordPending = false; // "--password -" whose line has not arrived yet
    bool signInWaitsForPassword = false;
    bool unattended = false;
    bool batchStarted = false;
    std::vector<int> batchIds; // the unattended batch, queued a share per message
    size_t batchNext = 0;
    int batchQueued = 0;
    Tazu::LambdaTimer pollTimer;
    Tazu::LambdaTimer firstFrameFallback; // the first frame's work when no frame comes
    Tazu::MarkdownViewerComponent eulaViewer;
    juce::ToggleButton eulaTickBox;
    ProductManager productManager;
    std::unique_ptr<ProgressFormatter> progressFormatter;
    Metadata metadata;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<GUI_Avatar> avatar;
    std::unique_ptr<GUI_Sidebar> sidebar;
    juce::OwnedArray<GUI_ContentArea> contentViews;
    std::unique_ptr<GUI_ContentArea> queueView;
    std::unique_ptr<GUI_SettingsFrame> settingsFrame;
    std::unique_ptr<GUI_LoadingScreen> loadingScreen;
    std::unique_ptr<AccountMenu> accountMenu; // made on first use
    std::vector<std::function<void()>> firstFrameWork;
    bool firstFramePainted = false, firstFrameWorkDone = false;
    bool pathsChecked = false; // checkPaths has run since the start

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainComponent)
    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
