/*
 * Fetches a version history on a worker thread, brings the reply back to the message thread with
 * an asynchronous call and shows it as Markdown or as a connection error. A new request replaces
 * the running one, and its id lets finished() drop replies that belong to an earlier one. The
 * time-out opens no dialog itself: it cancels the stream, and the worker's empty reply then takes
 * the same way as any other failure.
 */
#include "VersionHistory.h"

#include <BuildSettings.h>
#include <CurlInputStream.h>
#include <LookAndFeel.h>
#include <ReplyLimits.h>
#include <Utf8Text.h>

namespace
{
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 headingBlue = 0xff57c6f6;
constexpr juce::uint32 slate = 0xff94aac2;
// Eight-bit alphas: 0xb2 is 178 of 255, about 0.7, and 0x80 is 128 of 255, about 0.5. Their type
// selects the 0 to 255 overload of withAlpha, not the float one.
constexpr juce::uint8 alpha07 = 0xb2;
constexpr juce::uint8 alpha05 = 0x80;

// The inset is taken off the whole width and height, so a 1200 x 800 window gives 800 x 400; a
// side shorter than the inset gives 0, not a negative size.
juce::Rectangle<int> viewerSizeFor (juce::Component& showOver)
{
    auto* top = showOver.getTopLevelComponent();
    auto& source = top != nullptr ? *top : showOver;
    return { juce::jmax (0, source.getWidth() - VersionHistory::viewerInset),
             juce::jmax (0, source.getHeight() - VersionHistory::viewerInset) };
}
} // namespace

//==============================================================================
/** The request's worker: reads the reply like readEntireTextStream with usePost (an empty
    text on any failure) through a stream that cancel() releases from the message thread. */
class VersionHistory::Fetch : public juce::Thread
{
public:
    Fetch (const juce::URL& urlIn, int idIn, juce::WeakReference<VersionHistory> ownerIn)
        : juce::Thread ("Version history"), url (urlIn), id (idIn), owner (std::move (ownerIn))
    {
    }

    ~Fetch() override
    {
        // Must come before stopThread(), which with -1 waits without limit: a worker blocked in
        // the network would otherwise hold up the message thread.
        cancel();
        stopThread (-1);
    }

    /** Any thread: a waiting connect or read returns at once, with an empty reply. */
    void cancel()
    {
        signalThreadShouldExit();
        // run() sets and clears the stream pointer under this lock, so the stream can't be
        // destroyed while it is being cancelled here.
        const juce::ScopedLock sl (lock);
        cancelled = true;
        if (stream != nullptr)
            stream->cancel();
    }

    void run() override
    {
        auto request = std::make_unique<Tazu::CurlInputStream> (url, true);
        request->withNumRedirectsToFollow (5);
        {
            const juce::ScopedLock sl (lock);
            // Checked under the same lock that publishes the stream: a cancel() that came earlier
            // is noticed here, a later one finds the stream. Without this a cancel between the two
            // would be lost.
            if (cancelled)
                return post ({});
            stream = request.get();
        }

        juce::String reply;
        // A failed connection or a status of 400 and above leaves the reply empty, which
        // finished() treats as the error case.
        if (request->connect (nullptr) && ! request->isError() && request->getStatusCode() < 400)
        {
            juce::MemoryBlock body;
            if (Tazu::ReplyLimits::readWhole (*request, body, Tazu::ReplyLimits::versionHistory, "Version history")
                && ! request->isError())
                reply = Tazu::Utf8Text::toString (body);
        }

        {
            // The stream is destroyed when run() returns, so the pointer has to be cleared first
            // or a late cancel() would use a dead object.
            const juce::ScopedLock sl (lock);
            stream = nullptr;
        }
        post (reply);
    }

private:
    void post (const juce::String& reply)
    {
        // Captures copies and a weak reference, not this: the Fetch may be gone when the message
        // runs, and the owner is looked up on the message thread, where it is also destroyed.
        juce::MessageManager::callAsync ([weak = owner, requestId = id, reply]
                                         {
                                             if (auto* history = weak.get())
                                                 history->finished (requestId, reply); });
    }

    const juce::URL url;
    const int id;
    juce::WeakReference<VersionHistory> owner;
    juce::CriticalSection lock;
    Tazu::CurlInputStream* stream = nullptr;
    bool cancelled = false;
};

//==============================================================================
VersionHistory::VersionHistory() = default;

VersionHistory::~VersionHistory()
{
    stopTimer();
    fetch.reset();
    if (dialog != nullptr && dialog->isShown())
        dialog->hide();
}

juce::URL VersionHistory::makeUrl (const juce::String& family, const juce::String& version)
{
    return juce::URL (Tazu::BuildSettings::versionServiceUrl() + "/version/")
        .withParameter ("family", family)
        .withParameter ("version", version);
}

juce::String VersionHistory::serviceHostName()
{
    return juce::URL (Tazu::BuildSettings::versionServiceUrl()).getDomain();
}

Tazu::MarkdownViewerComponent::Style VersionHistory::makeStyle (Palette palette, juce::Component& lookAndFeelSource)
{
    Tazu::MarkdownViewerComponent::Style style;
    if (palette == Palette::application)
        style.colours = { juce::Colour (white),
                          juce::Colour (headingBlue),
                          juce::Colour (slate).withAlpha (alpha07),
                          juce::Colour (white),
                          juce::Colour (slate).withAlpha (alpha05) };
    else
        style.colours = { juce::Colour (white),
                          juce::Colour (white),
                          juce::Colour (white).withAlpha (alpha07),
                          juce::Colour (white),
                          juce::Colour (white).withAlpha (alpha05) };

    // Another look and feel falls back to JUCE's default font at the same height.
    if (auto* lf = dynamic_cast<Tazu::LookAndFeel*> (&lookAndFeelSource.getLookAndFeel()))
        style.font = lf->getFont (16.0f);
    else
        style.font = juce::Font (16.0f);

    style.fontSizes = { 18.0f, 30.0f, 16.0f, 16.0f };
    style.headingMarginsTop = { 0, 0, 5 };
    style.headingMarginsBottom = { 0, 10, 5 };
    style.lineSpacing = 0.0f;
    style.cornerSize = 8.0f;
    return style;
}

void VersionHistory::request (juce::Component& showOver, const juce::String& family, const juce::String& version, Palette newPalette)
{
    JUCE_ASSERT_MESSAGE_THREAD
    fetch.reset();
    // A safe pointer: if the component is deleted while the request runs, finished() shows
    // nothing.
    target = &showOver;
    palette = newPalette;

    // Shared by all instances and needs no lock, being used on the message thread only. If request
    // 7 is replaced by 8, a message already posted by 7 no longer matches currentId.
    static int lastId = 0;
    fetch = std::make_unique<Fetch> (makeUrl (family, version), ++lastId, juce::WeakReference<VersionHistory> (this));
    currentId = lastId;
    fetch->startThread();
    startTimer (requestTimeoutMs);
}

bool VersionHistory::isBusy() const { return fetch != nullptr; }

void VersionHistory::timerCallback()
{
    // JUCE timers repeat until stopped. The fetch is kept, so isBusy() stays true until the
    // worker's message arrives.
    stopTimer();
    if (fetch != nullptr)
        fetch->cancel();
}

void VersionHistory::finished (int requestId, const juce::String& reply)
{
    if (requestId != currentId || fetch == nullptr)
        return;
    stopTimer();
    // Joins a worker that has already posted its reply and is about to return, so the wait is
    // short.
    fetch.reset();
    if (auto* over = target.getComponent())
        showReply (*over, reply, palette);
}

void VersionHistory::showReply (juce::Component& showOver, const juce::String& reply, Palette replyPalette)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (dialog != nullptr && dialog->isShown())
        dialog->hide();
    dialog = std::make_unique<Tazu::ModalDialog>();
    auto& d = *dialog;

    if (reply.isEmpty())
    {
        d.setup ("Error", "Can not connect to *" + serviceHostName() + "*.", { "OK" }, {});
        d.margins = { 120, 80, 36, 80 };
    }
    else
    {
        auto* viewer = new Tazu::MarkdownViewerComponent();
        viewer->setStyle (makeStyle (replyPalette, showOver));
        viewer->setSize (viewerSizeFor (showOver).getWidth(), viewerSizeFor (showOver).getHeight());
        viewer->setText (reply);

        d.setup ("Version History", {}, { "OK" }, {});
        d.margins = { 90, 50, 50, 50 };
        d.clearComponents();
        d.addComponent (viewer, false);
        d.addSpacer (5);
        // The layout callback can run after the component below the dialog has gone, so it holds a
        // safe pointer and then leaves the viewer's size alone.
        juce::Component::SafePointer<juce::Component> over (&showOver);
        d.onLayout = [viewer, over]
        {
            if (auto* c = over.getComponent())
            {
                const auto size = viewerSizeFor (*c);
                viewer->setSize (size.getWidth(), size.getHeight());
            }
        };
    }

    d.footerInset = 36;
    d.setButtonHeight (35);
    d.show (showOver, [weak = juce::WeakReference<VersionHistory> (this)] (int)
            { if (weak != nullptr) weak->closeDialog(); });
}

void VersionHistory::closeDialog()
{
    // The dialog is still inside its own button's click: it goes once that has returned.
    std::shared_ptr<Tazu::ModalDialog> closing (dialog.release());
    // release() has already made getDialog() return null. The shared pointer is there because
    // callAsync takes a copyable function, which a captured unique_ptr would prevent; the last
    // copy deletes the dialog.
    juce::MessageManager::callAsync ([closing] {});
}
