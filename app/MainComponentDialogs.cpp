#include "MainComponent.h"

MainComponent* MainComponent::findFrom (juce::Component* origin)
{
    for (auto* c = origin; c != nullptr; c = c->getParentComponent())
        if (auto* main = dynamic_cast<MainComponent*> (c))
            return main;
    return nullptr;
}

void MainComponent::showDialog (const juce::String& title,
                                const juce::String& message,
                                const juce::String& buttons,
                                std::function<void (int)> onResult,
                                bool skip,
                                const DialogSubstitutions& substitutions)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A dialog that replaces another one shows none of its components: what was lent to
    // it (the licence viewer, the tick box, the progress bar) is taken back at once, so a
    // caller adds its own components after this call.
    if (! skip)
    {
        dialog.onLayout = nullptr;
        clearDialogComponents();
    }

    // The geometry is set at once, so a caller can change it before the dialog opens.
    useDefaultDialogGeometry();

    auto request = DialogRequest::ask (this, title, message, buttons, std::move (onResult), substitutions);
    request.skip = skip;
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MainComponent> (this), request = std::move (request), closesBefore = dialogCloses]
                                     {
                                         if (safeThis == nullptr)
                                             return;
                                         if (request.skip)
                                         {
                                             request.answer (request.lastButtonIndex());
                                             return;
                                         }
                                         // A notice that was closed before it opened (a quick installer, a
                                         // short scan) would otherwise stay open with no way to close it.
                                         if (request.buttons.isEmpty() && safeThis->dialogCloses != closesBefore)
                                             return;
                                         safeThis->openDialog (request); });
}

void MainComponent::openDialog (const DialogRequest& request)
{
    const bool notice = request.labels().isEmpty();
    if (! notice)
        coveredQuestion.reset(); // the newest question is the one to answer
    else if (dialog.isShown() && shownQuestion.has_value())
        coveredQuestion = std::move (shownQuestion);
    shownQuestion.reset();

    // One answer: the dialog hides itself before the action runs.
    dialog.setup (request.title, request.text(), request.labels(), [this, onResult = request.onResult] (int index)
                  {
                      auto callback = onResult; // the action may open the next dialog
                      shownQuestion.reset();
                      dialog.hide();
                      if (callback)
                          callback (index); });
    dialog.show (*this);

    // Components lent to a dialog are taken back when another one opens: only a dialog
    // without them can be shown again as it was.
    if (! notice && dialogIsPlain())
        shownQuestion = request;
}

bool MainComponent::dialogIsPlain() const
{
    if (dialog.onLayout)
        return false;
    for (auto* child : dialog.getChildren())
        if (dynamic_cast<const Tazu::ModalDialog::DialogButton*> (child) == nullptr)
            return false;
    return true;
}

void MainComponent::closeDialog()
{
    ++dialogCloses;
    if (dialog.isShown() && ! dialog.getButtonNames().isEmpty())
        return; // a question or message is not a notice: it waits for its answer

    dialog.hide();
    if (coveredQuestion.has_value())
    {
        const auto covered = std::move (*coveredQuestion);
        coveredQuestion.reset();
        dialog.onLayout = nullptr;
        clearDialogComponents(); // what the notice was lent
        useDefaultDialogGeometry();
        openDialog (covered);
    }
}

void MainComponent::useDefaultDialogGeometry()
{
    dialog.margins = { 120, 80, 36, 80 };
    dialog.setButtonHeight (35);
    dialog.footerInset = 36;
}

void MainComponent::showDialogFrom (juce::Component* origin,
                                    const juce::String& title,
                                    const juce::String& message,
                                    const juce::String& buttons,
                                    std::function<void (int)> onResult,
                                    bool skip,
                                    const DialogSubstitutions& substitutions)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* main = findFrom (origin))
        main->showDialog (title, message, buttons, std::move (onResult), skip, substitutions);
}

void MainComponent::confirmDestructiveFrom (juce::Component* origin,
                                            const juce::String& title,
                                            const juce::String& message,
                                            const juce::String& buttons,
                                            std::function<void (int)> onResult,
                                            const std::optional<juce::String>& settingKey,
                                            const DialogSubstitutions& substitutions)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* main = findFrom (origin))
        main->showDialog (title, message, buttons, std::move (onResult), DialogRequest::shouldSkip (settingKey, main->settings), substitutions);
}

void MainComponent::showErrorFrom (juce::Component* origin, const juce::String& message)
{
    showDialogFrom (origin, "Error", message, "OK");
}

void MainComponent::showOwnedDialog (std::shared_ptr<Tazu::ModalDialog> shared, std::function<void (int)> onResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (shared == nullptr)
        return;
    auto* raw = shared.get();
    raw->show (*this, [shared, onResult = std::move (onResult)] (int index) mutable
               {
                   if (onResult)
                       onResult (index);
                   // The press is still being handled inside the dialog: release it later.
                   juce::MessageManager::callAsync ([keep = std::move (shared)] {}); });
}
