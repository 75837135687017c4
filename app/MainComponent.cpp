/*
 * Builds the session's objects and views, lays them out and decides which view is visible.
 * productsChanged replaces the family views and the queue view whenever the catalogue changes, and
 * showView selects among them by index. Start-up work that touches the disk waits in
 * firstFrameWork until a frame has been painted or a fallback steps in. Reports from the product
 * manager arrive through the listener methods and can end in the shared dialog.
 */
#include "MainComponent.h"

#include "AppInfo.h"
#include "AppLog.h"
#include "GUI_LoadingScreen.h"
#include "MainBehaviour.h"
#include "controller/AccountMenu.h"
#include "controller/Controller.h"
#include "views/common/GUI_Avatar.h"
#include "views/content/GUI_ContentArea.h"
#include "views/progress/ProgressFormatter.h"
#include "views/settings/GUI_SettingsFrame.h"
#include "views/sidebar/GUI_Sidebar.h"
#include "views/style/GUI_Background.h"
#include "views/style/GuiPalette.h"

#include <Logging.h>
#include <LoggingWindow.h>
#include <LoginIcons.h>

namespace
{
} // namespace

// Members are built in the order the header declares them, not in the order written here. Many
// take references to earlier ones, for example behaviour, serverLogin and productManager, so
// moving a declaration can hand out a reference to something not yet built.
MainComponent::MainComponent (Tazu::JsonFile& settingsIn, std::unique_ptr<AppBehaviour> behaviourIn)
    : behaviour (behaviourIn != nullptr ? std::move (behaviourIn) : std::make_unique<MainBehaviour>()),
      curlManager (Tazu::CurlManager::getInstance()),
      autoUpdater (*behaviour),
      settings (settingsIn),
      background (std::make_unique<GUI_Background>()),
      serverLogin (AppInfo::applicationDataFolder(), "dorvo", AppInfo::serviceBaseUrl()),
      productManager (serverLogin, settings, *behaviour),
      progressFormatter (std::make_unique<ProgressFormatter> (productManager, *behaviour)),
      metadata (productManager, serverLogin),
      controller (std::make_unique<Controller> (*this, *behaviour, productManager)),
      avatar (std::make_unique<GUI_Avatar>()),
      sidebar (std::make_unique<GUI_Sidebar> (settings, productManager, *progressFormatter, [this] (int index)
                                              { showView (index); })),
      settingsFrame (std::make_unique<GUI_SettingsFrame> (settings, *controller, productManager)),
      loadingScreen (std::make_unique<GUI_LoadingScreen>())
{
    parseCommandLine();

    setOpaque (true);
    addAndMakeVisible (*background);

    focusHighlighter.setAlpha (0.0f);

    // The component also listens to itself, so its own action messages and those of the product
    // manager arrive in the same callback.
    addActionListener (this);
    productManager.addActionListener (this);

    AppLog::start(); // creator text, the log window's name, the run's log file

    setOpaque (true);
    // This calls resized at once. The views it lays out already exist from the initialiser list,
    // and queueView, still null here, is checked there.
    setSize (initialSize, initialSize);

    addAndMakeVisible (*sidebar);
    addChildComponent (*settingsFrame);

    loginDialog.headerColour = GuiPalette::modalTitle;
    loginDialog.setBackdrop (loginDialog.backgroundColour.withMultipliedBrightness (0.5f), 0);
    loginDialog.setName ("Sign in to Tazu");
    dialog.setComponentID (dialogId);
    loginDialog.submitButton.iconSpec = Tazu::LoginIcons::loginSignUp();
    loginDialog.submitButton.setButtonText ("Sign in");
    loginDialog.busyText = "Logging you in.\n\nPlease wait.";
    loginDialog.onSubmit = [this]
    { submitLoginForm(); };

    addAndMakeVisible (*avatar);
    avatar->setSize (avatarSize, avatarSize);
    avatar->onClick = [this]
    { showAccountMenu(); };

    setUpCrashReporter();

    productManager.addListener (this);

    addChildComponent (*loadingScreen);

    // Called by hand so that the queue view and the views of families already known exist before
    // the first report. The path check is left out at this point because firstFrameWorkDone is
    // still false.
    productsChanged();

    avatar->toFront (false);

    // The probes of the maker's and the content folders write to the disk: they wait for
    // the first frame (the update check, and the sign-in after it, follow the first).
    afterFirstFrame ([this]
                     {
                         if (checkWriteAccess())
                             checkForUpdates(); });
    afterFirstFrame ([this]
                     {
                         // A catalogue change handled between the two posted messages may already
                         // have run the check.
                         if (! pathsChecked)
                             checkPaths(); });

    // A component that is not on screen at the first message has no frame to wait for; a
    // window that is never painted (an unmapped peer) lets the work run a second later.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                     {
                                         if (safeThis != nullptr && ! safeThis->isShowing())
                                             safeThis->firstFrameDrawn(); });
    // A member timer: one still pending when the component goes is stopped, not leaked.
    firstFrameFallback.onTimer = [this]
    {
        firstFrameFallback.stopTimer();
        firstFrameDrawn();
    };
    // Painting, the posted visibility check and this timer can all reach firstFrameDrawn;
    // whichever comes first does the work and the later ones return at once.
    firstFrameFallback.startTimer (1000);
}

MainComponent::~MainComponent()
{
    // Listening ends before the jobs are stopped, so that reports caused by the stopping do not
    // reach a component that is being taken apart.
    productManager.removeListener (this);
    productManager.stopAll();
    pollTimer.stopTimer();

    AppLog::stop();

    removeActionListener (this);
    productManager.removeActionListener (this);

    clearDialogComponents();
    dialog.onLayout = nullptr;

    // The views go before the objects they refer to, last built first.
    accountMenu.reset();
    loadingScreen.reset();
    settingsFrame.reset();
    queueView.reset();
    while (! contentViews.isEmpty())
        contentViews.removeLast();
    sidebar.reset();
    avatar.reset();
    controller.reset();
}

// The component is opaque, so these two fills must cover it. At a width of 1113 the sidebar colour
// runs from -1 to 169 and the content colour from 168 to 1113; the second fill covers the overlap,
// so the edge stays at 168.
void MainComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto strip = juce::jmin (sidebarWidth, bounds.getWidth());
    g.setColour (GuiPalette::sidebarBackground);
    g.fillRect (bounds.getX() - 1, bounds.getY() - 1, strip + 2, bounds.getHeight() + 2);
    g.setColour (GuiPalette::contentBackground);
    g.fillRect (bounds.getX() + strip, bounds.getY(), bounds.getWidth() - strip, bounds.getHeight());
}

// JUCE calls this after the children have painted, so the first call marks a complete frame. Later
// calls return at once.
void MainComponent::paintOverChildren (juce::Graphics&)
{
    if (std::exchange (firstFramePainted, true))
        return;
    // After this paint has reached the screen.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this)]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->firstFrameDrawn(); });
}

// Work given before the first frame is kept in order. Later work is posted, and is dropped if the
// component has gone by the time its message arrives.
void MainComponent::afterFirstFrame (std::function<void()> f)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! firstFrameWorkDone)
    {
        firstFrameWork.push_back (std::move (f));
        return;
    }
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this), f = std::move (f)]
                                     {
                                         if (safeThis != nullptr)
                                             f(); });
}

// The flag is set before the work is handed on, so afterFirstFrame now posts each function instead
// of putting it back in the list.
void MainComponent::firstFrameDrawn()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (std::exchange (firstFrameWorkDone, true))
        return;
    // One message each, so that the window's own events are handled between them.
    auto work = std::move (firstFrameWork);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    firstFrameWork.clear();
    for (auto& f : work)
        afterFirstFrame (std::move (f));
}

// Hidden views get their bounds too, so showView has only visibility to change. At 1113 by 1113
// the content area starts at (168, 28) and measures 1113 - 168 - 14 = 931 by 1113 - 28 - 14 =
// 1071; the avatar's right edge is at 1057. In a very small window the sizes stop at 0.
void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    avatar->setTopRightPosition (w - 56, 21);
    focusHighlighter.setBounds (getLocalBounds());

    const auto strip = juce::jmin (sidebarWidth, w);
    sidebar->setBounds (0, 0, strip, h);

    const auto contentWidth = w - strip;
    const juce::Rectangle<int> area (strip, contentTop, juce::jmax (0, contentWidth - contentRightInset), juce::jmax (0, h - contentTop - contentBottomInset));

    for (auto* view : contentViews)
        view->setBounds (area);
    if (queueView != nullptr)
        queueView->setBounds (area);
    settingsFrame->setBounds (area);
    loadingScreen->setBounds (area);
}

void MainComponent::showView (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (index != settingsViewIndex && settingsFrame->isVisible())
        for (const auto& family : productManager.getFamilies())
            if (! productManager.isContentFolderAvailable (family))
            {
                // The first family without a usable folder ends the call before any visibility
                // changes, so the settings stay open.
                errorReported ("Please set a valid library folder for " + family);
                return;
            }

    for (int i = 0; i < contentViews.size(); ++i)
        contentViews[i]->setVisible (i == index);
    settingsFrame->setVisible (index == settingsViewIndex);
    if (queueView != nullptr)
        queueView->setVisible (index == queueViewIndex);
    // OwnedArray returns null for an index past its end, so a family index without a view, such as
    // 0 while there are no families, shows the loading screen. The negative indices of the queue
    // and the settings never do.
    loadingScreen->setVisible (index >= 0 && contentViews[index] == nullptr);
}

// The old views are deleted, so no pointer to one may be kept across this call. Adding the new
// ones does not make them visible; that is the task of showView.
void MainComponent::productsChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD

    while (! contentViews.isEmpty())
        contentViews.removeLast();

    auto queue = std::make_unique<GUI_ContentArea> (productManager, *progressFormatter, *controller, metadata, juce::String());
    queue->setQueueMode (true);
    queue->filter = product::Filter::busy;
    queue->rebuild();
    queue->sort = product::Sort::queueOrder;
    queue->rebuild();
    // The assignment deletes the previous queue view, which leaves its parent in the Component
    // destructor.
    queueView = std::move (queue);
    addChildComponent (*queueView);

    // Views are added in the order of getFamilies, and showView relies on it: index 2 is the third
    // family.
    for (const auto& family : productManager.getFamilies())
        addChildComponent (contentViews.add (new GUI_ContentArea (productManager, *progressFormatter, *controller, metadata, family)));

    // The new views have no place until they are laid out. During construction this also positions
    // the avatar again, which was given its size after the first layout.
    resized();
    avatar->toFront (false);

    // Before the first frame the check is left to the entry the constructor queued.
    if (firstFrameWorkDone)
        checkPaths();
    metadata.requestAllProductJson();

    loadingScreen->setNoProducts (productManager.hasNoFamilies());

    // The call from the constructor can come before a catalogue was read, and later catalogue
    // changes come through here as well; the conditions keep the batch from starting too early or
    // twice.
    if (unattended && ! batchStarted && productManager.hasReadCatalogue())
        startBatchInstall();
}

void MainComponent::errorReported (const juce::String& message)
{
    // Support reads in the log what the user was told.
    Tazu::Logging::logMessage ("Error shown: " + message, Tazu::LogLevel::ERR);
    showDialog ("Error", message, "OK");
}

void MainComponent::taskStateChanged (Task task, State state, float progressValue)
{
    if (task != Task::moveContentFolder)
        return;

    switch (state)
    {
        case State::started:
            lendProgressBarToDialog ("Move Content", "Moving content folder, please wait a moment.\n\n\n");
            break;
        case State::progress:
            // progressBar holds a reference to this variable and polls it, so storing the value is
            // enough to move the bar.
            progress = progressValue;
            break;
        case State::finished:
            closeDialog();
            takeProgressBarBack();
            break;
    }
}

void MainComponent::lendProgressBarToDialog (const juce::String& title, const juce::String& message)
{
    // Otherwise the bar would open with the value left by the previous move.
    progress = 0.0;
    progressBar.setSize (400, 25);
    showDialog (title, message, {});
    dialog.removeComponent (&progressBar); // never twice
    // showDialog only posts the opening, so the bar is in place when the dialog appears.
    dialog.addComponent (&progressBar, true);
}

void MainComponent::takeProgressBarBack()
{
    dialog.removeComponent (&progressBar);
}

AccountMenu& MainComponent::getAccountMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Made on first use, with the log window, which is not needed before.
    if (accountMenu == nullptr)
        accountMenu = std::make_unique<AccountMenu> (*this, *behaviour, *this, dialog, eulaViewer, AppLog::logWindow (*this));
    return *accountMenu;
}

void MainComponent::showAccountMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    getAccountMenu().show (*avatar);
}
