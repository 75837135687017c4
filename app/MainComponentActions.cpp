/*
 * Receives text messages on the message thread and turns them into dialogs, view changes and
 * product reloads. ActionMessage::parse reads the text and yields a kind, and the switch then runs
 * the matching step. Sign-in passes through here too: "show_login" opens the login form and
 * "load_data" refreshes the products once a sign-in has worked. The quit question at the end reads
 * the product manager's state rather than a message.
 */
#include "MainComponent.h"

#include "ActionMessage.h"
#include "views/common/GUI_Avatar.h"

void MainComponent::actionListenerCallback (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::StringArray knownFolders;
    // Only a permission error needs the folder list; for other messages parse gets an empty array
    // and the families are not walked.
    if (message.startsWith ("permission_error:"))
        for (const auto& family : productManager.getFamilies())
            knownFolders.add (productManager.getLibraryFolderOf (family).getFullPathName());

    const auto parsed = ::ActionMessage::parse (message, knownFolders);
    using Kind = ::ActionMessage::Kind;

    switch (parsed.kind)
    {
        case Kind::showLogin:
            showLogin();
            break;
        case Kind::hideLogin:
            loginDialog.hide();
            break;
        case Kind::logout:
            logout();
            break;
        case Kind::loadData:
            loadData();
            break;
        case Kind::verifyContent:
            // closeDialog hides only a notice without buttons, so a question that is open at this
            // moment keeps waiting for its answer.
            closeDialog();
            if (parsed.failed)
                showView (settingsViewIndex);
            break;
        case Kind::permissionError:
            showDialog ("File Permission Error", parsed.text, "OK");
            break;
        case Kind::installStart:
            // The empty button list makes this a notice that the user cannot answer: it stays
            // until closeDialog runs, as installFinished does.
            showDialog ("Install", "Installing " + parsed.label, {});
            break;
        case Kind::installFinished:
            closeDialog();
            break;
        case Kind::firstRunStart:
            lendProgressBarToDialog ("First Run", "Checking existing expansions, please wait a moment.\n\n\n");
            break;
        case Kind::firstRunEnd:
            closeDialog();
            productManager.checkDeepVerified();
            takeProgressBarBack();
            break;
        case Kind::firstRunStatus:
            progress = parsed.value;
            break;
        case Kind::unknown:
            break;
    }
}

void MainComponent::showLogin()
{
    loginDialog.setEnabled (true);
    loginDialog.emailField.editor.setText (juce::String::fromUTF8 (serverLogin.username.c_str()), false);
    loginDialog.passwordField.editor.setText ({}, false);
    loginDialog.show (*this);
}

void MainComponent::logout()
{
    serverLogin.logout();
    showDialog ("Logout", "Logout successful.", "Login again | Exit", [this] (int index)
                {
                    if (index == 0)
                        sendActionMessage ("show_login");
                    else if (index == 1)
                        quitApplication(); });
}

// Also runs when the user picks "Try again" after a failed catalogue load, so the state of the
// earlier attempt is reset before refreshProducts starts.
void MainComponent::loadData()
{
    productManager.reset();
    productManager.stopAll();
    metadata.clearRequested();
    productManager.refreshProducts();

    avatar->loadPicture();
    avatar->setTooltip ("Tazu account\n#" + juce::String::fromUTF8 (serverLogin.username.c_str()) + "\n#" + juce::SystemStats::getComputerName());
}

bool MainComponent::isBusy() const
{
    return productManager.getQueueSize() > 0 || productManager.isInstallerRunning();
}

void MainComponent::askUserToQuit()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (productManager.isInstallerRunning())
    {
        // Returns after this message, so the question below, whose "Exit" cancels everything, is
        // not offered while an installer runs.
        showDialog ("Quit", "An installer is currently running. Please wait for it to finish before quitting.", " OK ");
        return;
    }

    showDialog ("Quit", "Downloads are currently in progress. Would you like to cancel and exit?", " Continue | Exit ", [this] (int index)
                {
                    // Index 0, "Continue", needs no branch: the dialog has already hidden itself
                    // and the downloads go on.
                    if (index == 1)
                        productManager.cancelAllAndQuit(); });
}
