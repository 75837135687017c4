#pragma once

#include "VersionHistory.h"

#include <MarkdownViewer.h>
#include <ModalDialog.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

class AppBehaviour;

/** The account menu behind the avatar, with the user manual, the application's version
    history and the licensing information.

    MainComponent owns one and calls show (avatar) from the avatar's click. It takes by
    reference what it works with, all owned by MainComponent and outliving it:
    - mainComponent: the dialogs' origin and the size the viewers follow;
    - behaviour: the application's dialogs;
    - actions: MainComponent's broadcaster, which receives "load_data" and "logout";
    - dialog: the one shared message dialog (the licensing information is shown in it);
    - eulaViewer: the Markdown viewer of the licence agreement, lent to the licensing
      dialog while it is open;
    - logWindow: the log window (owned by the log; a window that has gone shows the item
      unticked and does nothing).
    The dialog and the viewer must outlive the menu; while the licensing information is
    open the menu lends the viewer, and takes it back when it is destroyed.

    Message thread only. */
class AccountMenu
{
public:
    /** The menu's item ids, in menu order. */
    enum Item
    {
        checkForUpdates = 1,
        showUserManual,
        showVersionHistoryItem,
        showLogWindow,
        showLicensingInformationItem,
        logOut
    };

    static constexpr const char* productKey = "dorvo";

    AccountMenu (juce::Component& mainComponent,
                 AppBehaviour& behaviour,
                 juce::ActionBroadcaster& actions,
                 Tazu::ModalDialog& dialog,
                 Tazu::MarkdownViewerComponent& eulaViewer,
                 juce::Component& logWindow);
    ~AccountMenu();

    /** Opens the menu asynchronously below the avatar, inside the avatar's parent; when it
        closes, chosen or not, the avatar button returns to its normal state. */
    void show (juce::Button& avatar);

    /** The menu as it is shown: six items, "Show log window" ticked while the window is
        visible. */
    juce::PopupMenu createMenu() const;

    /** Runs the action of an item id (0, a dismissed menu, does nothing). */
    void perform (int itemId);

    /** Opens the manual's address in the browser (through the toolkit's link opener). */
    static void showManual();
    /** The web site address + "dorvo/manual/" + the first character of the version. */
    static juce::String manualAddress();

    /** The application's version history ("dorvo", "3.1.8"). */
    void showVersionHistory();
    /** The licensing information of the libraries in the program, in the shared dialog. */
    void showLicensingInformation();

    /** The licensing text as it is shown. */
    static juce::String licensingText();

    VersionHistory& getVersionHistory() noexcept { return history; }

private:
    bool isLogWindowVisible() const;

    juce::Component& mainComponent;
    AppBehaviour& behaviour;
    juce::ActionBroadcaster& actions;
    Tazu::ModalDialog& dialog;
    Tazu::MarkdownViewerComponent& eulaViewer;
    juce::Component::SafePointer<juce::Component> logWindow;
    VersionHistory history;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AccountMenu)
    JUCE_DECLARE_NON_COPYABLE (AccountMenu)
};
