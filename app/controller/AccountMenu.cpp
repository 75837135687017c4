/*
 * Shows the avatar's menu and carries out the chosen item. The path runs from show() through an
 * asynchronous popup to perform(), which broadcasts a message, toggles the log window or opens one
 * of the texts. The licensing text borrows the shared dialog and the agreement's viewer, and the
 * layout action set there has to be cleared again when the dialog is answered or the menu is
 * destroyed. Callbacks that may run late hold weak references.
 */
#include "AccountMenu.h"

#include "AppBehaviour.h"
#include "AppInfo.h"

#include <BinaryData.h>
#include <BuildSettings.h>
#include <LicensingText.h>
#include <LinkOpener.h>

#ifndef TAZU_WEBSITE_URL
#define TAZU_WEBSITE_URL ""
#endif

AccountMenu::AccountMenu (juce::Component& mainComponentIn,
                          AppBehaviour& behaviourIn,
                          juce::ActionBroadcaster& actionsIn,
                          Tazu::ModalDialog& dialogIn,
                          Tazu::MarkdownViewerComponent& eulaViewerIn,
                          juce::Component& logWindowIn)
    : mainComponent (mainComponentIn), behaviour (behaviourIn), actions (actionsIn), dialog (dialogIn), eulaViewer (eulaViewerIn), logWindow (&logWindowIn)
{
}

// If the viewer's parent is not the dialog, the dialog's layout action is left as it is.
AccountMenu::~AccountMenu()
{
    // The dialog may outlive the menu: it must not keep a layout action that reaches it.
    if (eulaViewer.getParentComponent() == &dialog)
    {
        dialog.onLayout = nullptr;
        dialog.removeComponent (&eulaViewer);
    }
}

bool AccountMenu::isLogWindowVisible() const
{
    // The safe pointer turns null when the window is deleted, which then counts as not visible.
    auto* window = logWindow.getComponent();
    return window != nullptr && window->isVisible();
}

juce::PopupMenu AccountMenu::createMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (checkForUpdates, "Check for updates");
    menu.addItem (showUserManual, "Show user manual");
    menu.addItem (showVersionHistoryItem, "Show version history");
    menu.addItem (showLogWindow, "Show log window", true, isLogWindowVisible());
    menu.addSeparator();
    menu.addItem (showLicensingInformationItem, "Show Licensing Information");
    menu.addSeparator();
    menu.addItem (logOut, "Log out");
    return menu;
}

void AccountMenu::show (juce::Button& avatar)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Component::SafePointer<juce::Button> button (&avatar);
    juce::WeakReference<AccountMenu> self (this);
    // Opened inside the avatar's parent (the main component), so the menu stays within the
    // window beside the avatar at the top right rather than run past the window's edge.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&avatar).withParentComponent (avatar.getParentComponent()),
                                [self, button] (int result)
                                {
                                    // The button is reset before the item runs and whether or not
                                    // the menu still exists; avatar and menu are checked
                                    // separately because either can go while the popup is open.
                                    if (auto* b = button.getComponent())
                                        b->setState (juce::Button::buttonNormal);
                                    if (auto* menu = self.get())
                                        menu->perform (result);
                                });
}

void AccountMenu::perform (int itemId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    switch (itemId)
    {
        case checkForUpdates:
            actions.sendActionMessage ("load_data");
            break;
        case showUserManual:
            showManual();
            break;
        case showVersionHistoryItem:
            showVersionHistory();
            break;
        case showLogWindow:
            if (auto* window = logWindow.getComponent())
            {
                const bool show = ! window->isVisible();
                window->setVisible (show);
                if (show)
                    window->toFront (true);
            }
            break;
        case showLicensingInformationItem:
            showLicensingInformation();
            break;
        case logOut:
            actions.sendActionMessage ("logout");
            break;
        default:
            break;
    }
}

// The slash is added only when absent, so either form of the site address gives the same result.
// Version "3.1.8" ends the address in "3".
juce::String AccountMenu::manualAddress()
{
    juce::String site = Tazu::BuildSettings::isTestBuild() ? Tazu::BuildSettings::serviceBaseUrl() : juce::String (TAZU_WEBSITE_URL);
    if (! site.endsWithChar ('/'))
        site << "/";
    return site + productKey + "/manual/" + juce::String (AppInfo::version).substring (0, 1);
}

void AccountMenu::showManual() { Tazu::LinkOpener::openUrl (manualAddress()); }

void AccountMenu::showVersionHistory()
{
    JUCE_ASSERT_MESSAGE_THREAD
    history.request (mainComponent, productKey, AppInfo::version, VersionHistory::Palette::application);
}

juce::String AccountMenu::licensingText()
{
    // The notices, then the typeface's licence (embedded with the fonts) and the Apache
    // licence that the OpenSSL notice refers to, each as a section of its own.
    juce::String text = juce::String::fromUTF8 (LicensingText::licensing_md, LicensingText::licensing_mdSize);
    // trimEnd removes the blank end of each licence, so exactly one line break stands before the
    // separator and at the end of the text.
    text << "# Inter\n"
         << juce::String::fromUTF8 (BinaryData::InterOFL_txt, BinaryData::InterOFL_txtSize).trimEnd() << "\n---\n"
         << "# Apache License 2.0\n"
         << juce::String::fromUTF8 (LicensingText::ApacheLicense_txt, LicensingText::ApacheLicense_txtSize).trimEnd() << "\n";
    return text;
}

void AccountMenu::showLicensingInformation()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::WeakReference<AccountMenu> self (this);
    // The message is empty because the viewer added further down is the body.
    behaviour.show (mainComponent,
                    "Licensing Information",
                    {},
                    " OK ",
                    [self] (int)
                    {
                        // With the menu gone there is nothing to do here: its destructor has dealt
                        // with the viewer.
                        if (auto* menu = self.get())
                        {
                            menu->dialog.onLayout = nullptr;
                            menu->dialog.removeComponent (&menu->eulaViewer);
                        }
                    });

    // This captures the bare this pointer and is kept by the dialog after the method returns, so
    // onLayout must be cleared before the menu goes. jmax keeps the size from turning negative
    // when the main component is smaller than the inset.
    const auto sizeViewer = [this]
    {
        eulaViewer.setSize (juce::jmax (0, mainComponent.getWidth() - VersionHistory::viewerInset),
                            juce::jmax (0, mainComponent.getHeight() - VersionHistory::viewerInset));
    };
    sizeViewer();
    eulaViewer.setText (licensingText());
    eulaViewer.setStyle (VersionHistory::makeStyle (VersionHistory::Palette::application, mainComponent));

    dialog.margins = { 90, 50, 50, 50 };
    dialog.setButtonHeight (35);
    dialog.footerInset = 36;
    // Removed first so that opening the text again while the viewer is still in the dialog does
    // not add it twice.
    dialog.removeComponent (&eulaViewer);
    dialog.addComponent (&eulaViewer, true);
    dialog.onLayout = sizeViewer;
}
