#pragma once

#include "Cover.h"
#include "Modal.h"
#include "TextEditorEx.h"

#include <functional>
#include <vector>

namespace Tazu
{

/** The account sign-in form: e-mail and password fields, a reveal toggle, a submit
    button, an error box with clickable links and "Save log to Desktop", and a busy cover
    while disabled. Submissions that pass the local checks disable the form and call
    onSubmit; the owner reads the two editors, sends the request, then calls setError and
    enables the form again, or hides it. Message thread only. */
class ModalLogin : public Modal,
                   private juce::Button::Listener
{
public:
    /** A form button drawn by the look and feel's modal button drawing. */
    class SubmitButton : public juce::Button
    {
    public:
        SubmitButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::String iconSpec;
    };

    /** Shows or masks the password. */
    class RevealButton : public juce::ToggleButton
    {
    public:
        RevealButton();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::String shownIcon, maskedIcon;
    };

    /** The error text with links, as "[label](target)" or bare "http..." addresses. */
    class ErrorBox : public juce::Label
    {
    public:
        struct Link
        {
            int firstGlyph = 0;
            int endGlyph = 0;
            juce::String url;
        };

        ErrorBox();

        /** Parses the link markup and lays the text out for a width. */
        void setMessage (const juce::String& message, int width);

        /** The link under a point, null when none. */
        const Link* linkAt (juce::Point<float> position) const;

        void paint (juce::Graphics&) override;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        juce::String displayText;
        juce::GlyphArrangement glyphs;
        std::vector<Link> links;
    };

    static constexpr const char* invalidEmailText = "You must enter a valid email address";
    static constexpr const char* invalidPasswordText = "You must enter a valid password";

    explicit ModalLogin (int dialogWidth);
    ~ModalLogin() override;

    void show (juce::Component& parent) override;
    void hide() override;
    void focusDefaultComponent() override;

    void setError (const juce::String& message);

    /** Writes the log's support text to the desktop; returns the file written. */
    juce::File saveLogToDesktop();

    bool keyPressed (const juce::KeyPress&) override;
    void enablementChanged() override;
    void resized() override;

    std::function<void()> onSubmit;
    const int dialogWidth;
    const int contentWidth;
    juce::String busyText;
    ErrorBox errorBox;
    IconTextEditor emailField;
    IconTextEditor passwordField;
    RevealButton revealButton;
    SubmitButton submitButton;
    SubmitButton saveLogButton;
    Cover busyCover;

private:
    void buttonClicked (juce::Button*) override;
    void runSubmissionChecks();
    void toggleReveal();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalLogin)
};

} // namespace Tazu
