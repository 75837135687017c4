#pragma once

#include <AppInfo.h>
#include <MainComponent.h>
#include <MainParts.h>
#include <MenuItemPress.h>
#include <SettingsKeys.h>
#include <ViewsFixture.h>

#include <gtest/gtest.h>

#include <memory>

namespace ShellTest
{
/** A MainComponent in a window on the private display, against the local service, and
    what a window test finds of it: its dialog, sign-in form and what they show are
    looked up among its children while they are shown (each is one object for the
    component's life, so a test may keep what it found once). Message thread. */
class MainWindowFixture : public ViewsTest::ViewsFixture
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (window != nullptr)
            window->clearContentComponent();
        main = nullptr;
        window.reset();
        ViewsFixture::TearDown();
    }

    /** Opens the main component; with the agreement accepted unless told otherwise. */
    MainComponent& open (bool eulaAccepted = true)
    {
        if (eulaAccepted)
            Tazu::Settings::write (settings(), Tazu::Settings::eulaVersion, MainComponent::eulaHash (MainComponent::eulaText()));
        window = std::make_unique<juce::DocumentWindow> ("test", juce::Colours::black, 0, true);
        auto made = mainBehaviour(); // quits recorded, dialogs opened for real
        recording = made.get();
        main = new MainComponent (settings(), std::move (made));
        window->setContentOwned (main, false);
        window->setBounds (0, 0, 1113, 800);
        window->setVisible (true);
        return *main;
    }

    //==============================================================================
    /** The shown component below the main component that accepts says yes to. */
    template <typename Type>
    Type* shown (std::function<bool (Type&)> accept = {})
    {
        std::function<Type*(juce::Component&)> search = [&] (juce::Component& parent) -> Type*
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && child->isVisible() && (! accept || accept (*typed)))
                    return typed;
                if (auto* below = search (*child))
                    return below;
            }
            return nullptr;
        };
        return main != nullptr ? search (*main) : nullptr;
    }

    /** The main component's message dialog while it is shown, else null. */
    Tazu::ModalDialog* shownDialog()
    {
        auto* found = shown<Tazu::ModalDialog> ([] (Tazu::ModalDialog& d)
                                                { return d.getComponentID() == MainComponent::dialogId && d.isShown(); });
        if (found != nullptr)
            seenDialog = found;
        return found;
    }

    /** The message dialog as last seen shown (a test failure when it never was). */
    Tazu::ModalDialog& dialog()
    {
        if (auto* found = shownDialog())
            return *found;
        if (seenDialog == nullptr)
        {
            ADD_FAILURE() << "the message dialog was never shown";
            return neverShown;
        }
        return *seenDialog;
    }

    bool dialogIsShown() { return shownDialog() != nullptr; }

    /** The dialog after the posted opening ran. */
    bool dialogShows (const juce::String& title)
    {
        return pumpUntil ([&]
                          { return dialogIsShown() && dialog().getTitle() == title; },
                          5000);
    }

    /** Closes the message dialog when it is shown. */
    void hideDialog()
    {
        if (auto* d = shownDialog())
            d->hide();
    }

    /** A press of a dialog button, as a click: handled once the message loop ran. */
    void press (int index)
    {
        dialog().getButton (index).triggerClick();
        pump (100);
    }

    /** A component the message dialog shows (what the main component lends it), else null. */
    template <typename Type>
    Type* inDialog()
    {
        auto* d = shownDialog();
        if (d == nullptr)
            return nullptr;
        for (auto* child : d->getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                return typed;
        return nullptr;
    }

    /** The sign-in form, as last seen shown; null before it was. */
    Tazu::ModalLogin* form()
    {
        if (auto* found = shown<Tazu::ModalLogin> ([] (Tazu::ModalLogin& f)
                                                   { return f.isShown(); }))
            seenForm = found;
        return seenForm;
    }

    bool formIsShown() { return form() != nullptr && form()->isShown(); }

    /** Waits for the sign-in form that opens at the start. */
    Tazu::ModalLogin* waitForForm()
    {
        return pumpUntil ([&]
                          { return formIsShown(); })
                   ? form()
                   : nullptr;
    }

    /** The sign-in form that opens at start, closed, so the dialog is the one on top. */
    bool closeSignInForm()
    {
        auto* f = waitForForm();
        if (f == nullptr)
            return false;
        f->hide();
        return true;
    }

    /** Signs in through the form, as the user would, and waits for the catalogue. */
    bool signInThroughForm()
    {
        auto* f = waitForForm();
        if (f == nullptr)
            return false;
        f->emailField.editor.setText (service().username(), true);
        f->passwordField.editor.setText (service().password(), true);
        f->submitButton.triggerClick();
        if (! pumpUntil ([&]
                         { return ! MainParts::contentViews (*main).isEmpty() && ! f->isShown(); },
                         15000))
            return false;
        // The sidebar selects the stored family once it has rebuilt.
        return pumpUntil ([&]
                          { return MainParts::contentViews (*main)[0]->isVisible(); });
    }

    //==============================================================================
    /** Picks an item of the account menu behind the avatar, as its accessibility press
        does; false (and a test failure) when the menu or the item did not show. */
    bool pickAccountMenuItem (const juce::String& text)
    {
        main->showAccountMenu();
        if (! pumpUntil ([]
                         { return juce::Component::getCurrentlyModalComponent() != nullptr; },
                         3000))
        {
            ADD_FAILURE() << "the account menu did not open";
            return false;
        }
        if (! TazuTest::pressMenuItem (text))
        {
            ADD_FAILURE() << "no item \"" << text << "\" to press in the account menu";
            juce::PopupMenu::dismissAllActiveMenus();
            return false;
        }
        return pumpUntil ([]
                          { return juce::Component::getCurrentlyModalComponent() == nullptr; },
                          3000);
    }

    /** The stored session as the next start finds it in the data folder. */
    static std::unique_ptr<Tazu::ServerLogin> storedLogin() { return std::make_unique<Tazu::ServerLogin> (AppInfo::applicationDataFolder(), "dorvo", AppInfo::serviceBaseUrl()); }

    std::unique_ptr<juce::DocumentWindow> window;
    MainComponent* main = nullptr;
    RecordingBehaviour* recording = nullptr; // the main component's

    /** The return values the main component asked to quit with. */
    std::vector<int> quitCodes() const { return recording->quits(); }

private:
    Tazu::ModalDialog* seenDialog = nullptr;
    Tazu::ModalLogin* seenForm = nullptr;
    Tazu::ModalDialog neverShown { {}, {}, {} };
};
} // namespace ShellTest
