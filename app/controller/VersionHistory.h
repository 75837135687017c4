#pragma once

#include <MarkdownViewer.h>
#include <ModalDialog.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One version-history request at a time and its dialog: a POST of "family" and "version"
    to "/version/" on the version-history service, read off the message thread (so the
    window never freezes, whatever the server does) with an overall time-out; the Markdown
    reply is shown in a "Version History" dialog, an empty reply or a failure as the "Error"
    dialog "Can not connect to *host*.". The account menu asks for the application's own
    history, the controller for a product's.

    Message thread only (the request's worker thread touches nothing but its stream). */
class VersionHistory : private juce::Timer
{
public:
    /** The two colour sets of the history dialog. */
    enum class Palette
    {
        application, // the account menu's
        product // the controller's
    };

    static constexpr int requestTimeoutMs = 10000;
    static constexpr int viewerInset = 400;

    VersionHistory();
    ~VersionHistory() override;

    /** Starts the request; the dialog opens over showOver when the reply is in. A request
        still running is cancelled first. */
    void request (juce::Component& showOver, const juce::String& family, const juce::String& version, Palette palette);

    /** A request is on its way. */
    bool isBusy() const;

    /** The dialog on screen (the history or the error); null when none is. */
    Tazu::ModalDialog* getDialog() const noexcept { return dialog.get(); }

    /** "/version/" on the version-history address with the two form fields. */
    static juce::URL makeUrl (const juce::String& family, const juce::String& version);
    /** The host of the version-history address, as the connection error names it. */
    static juce::String serviceHostName();
    /** The dialogs' Markdown style with the palette's colours and the font of the component's
        look and feel (weight 500, height 16, when it is the toolkit's). */
    static Tazu::MarkdownViewerComponent::Style makeStyle (Palette palette, juce::Component& lookAndFeelSource);

    /** Shows the reply (or, for an empty one, the connection error) over the component. */
    void showReply (juce::Component& showOver, const juce::String& reply, Palette palette);

private:
    class Fetch;

    void timerCallback() override;
    void finished (int requestId, const juce::String& reply);
    void closeDialog();

    std::unique_ptr<Fetch> fetch;
    juce::Component::SafePointer<juce::Component> target;
    Palette palette = Palette::application;
    int currentId = 0;
    std::unique_ptr<Tazu::ModalDialog> dialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VersionHistory)
    JUCE_DECLARE_NON_COPYABLE (VersionHistory)
};
