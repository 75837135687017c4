/*
 * Runs a sign-in form through its cycle of input, local checks, busy state and error. A click or
 * Return leads to runSubmissionChecks(), which either shows an error or disables the form and
 * calls onSubmit. The enabled state is the busy state: enablementChanged() shows or hides the
 * cover from it and puts the focus back afterwards. setError() sets the panel's height from the
 * laid-out error text, and resized() places the fields at fixed positions.
 */
#include "ModalLogin.h"

#include "Icons.h"
#include "LinkOpener.h"
#include "Logging.h"
#include "LoggingWindow.h"
#include "LoginChecks.h"
#include "LoginIcons.h"
#include "platform/KnownFolders.h"

namespace Tazu
{

namespace
{
    constexpr juce::juce_wchar bullet = 0x2022;
    const juce::Colour errorColour (0xffff3525);
    const juce::Colour linkColour (0xff3366cc);
} // namespace

//==============================================================================

void ModalLogin::SubmitButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    Modal::paintModalButton (g, *this, highlighted, down, iconSpec);
}

ModalLogin::RevealButton::RevealButton()
    : shownIcon (LoginIcons::solidEye()), maskedIcon (LoginIcons::solidEyeSlash())
{
    setWantsKeyboardFocus (false);
}

void ModalLogin::RevealButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    // The margin is a share of the shorter side: in a 50 x 50 button it is 11.5 with the password
    // shown and 10 with it masked.
    const auto margin = (on ? 0.23f : 0.2f) * juce::jmin (bounds.getWidth(), bounds.getHeight());
    g.setColour (juce::Colour (0xff94aac2));
    g.fillPath (getIconPath (on ? shownIcon : maskedIcon, bounds.reduced (margin)));
}

//==============================================================================

ModalLogin::ErrorBox::ErrorBox()
{
    // Lets focusDefaultComponent() put the focus on the error.
    setWantsKeyboardFocus (true);
}

// Builds the shown text and the link list together, then lays the text out. A link's range is
// counted in characters of the shown text but used as glyph indices, so it relies on the layout
// giving one glyph per character. An empty message leaves no text, glyphs or links.
void ModalLogin::ErrorBox::setMessage (const juce::String& message, int width)
{
    links.clear();
    glyphs.clear();

    juce::String shown;
    int i = 0;

    auto appendPlain = [&] (const juce::String& s)
    { shown << s; };
    auto appendLink = [&] (const juce::String& label, const juce::String& url)
    {
        const int first = shown.length();
        shown << label;
        links.push_back ({ first, shown.length(), url });
    };

    // Each pass takes whichever comes first, a "[" or an "http", and moves i past it. For "See
    // [help](target) now", a is 4, c is 9 and d is 17: "See " is plain, "help" becomes the link
    // range 4 to 8, and i goes on at 18. An unfinished bracket falls through and ends up as plain
    // text.
    for (;;)
    {
        const int a = message.indexOfChar (i, '[');
        const int b = message.indexOf (i, "http");

        if (a >= 0 && (b < 0 || a < b))
        {
            const int c = message.indexOf (a + 1, "](");
            const int d = c >= 0 ? message.indexOfChar (c + 2, ')') : -1;
            if (c > a && d > c)
            {
                appendPlain (message.substring (i, a));
                appendLink (message.substring (a + 1, c), message.substring (c + 2, d));
                i = d + 1;
                continue;
            }
        }

        if (b >= 0)
        {
            appendPlain (message.substring (i, b));
            int end = b;
            // A bare address runs to the next whitespace or the end of the message, including any
            // punctuation on the way.
            while (end < message.length() && ! juce::CharacterFunctions::isWhitespace (message[end]))
                ++end;
            const auto url = message.substring (b, end);
            appendLink (url, url);
            i = end;
            continue;
        }

        appendPlain (message.substring (i));
        break;
    }

    displayText = shown;
    setText (displayText, juce::dontSendNotification);

    if (displayText.isNotEmpty())
    {
        const juce::Font font (20.0f);
        // The y value is the baseline of the first line, so one font height puts that line just
        // inside the top. The text keeps 8 pixels free on both sides, hence width - 16.
        glyphs.addJustifiedText (font,
                                 displayText,
                                 8.0f,
                                 font.getHeight(),
                                 (float) (width - 16),
                                 juce::Justification::horizontallyJustified,
                                 0.0f);
    }
}

// Tests each glyph of a link, so a link wrapped over two lines is hit on both but not in the space
// beside them. The pointer leads into links and is valid until the next setMessage().
const ModalLogin::ErrorBox::Link* ModalLogin::ErrorBox::linkAt (juce::Point<float> p) const
{
    for (const auto& link : links)
        for (int g = link.firstGlyph; g < juce::jmin (link.endGlyph, glyphs.getNumGlyphs()); ++g)
        {
            // The glyph's width and font height from its top.
            const auto box = const_cast<juce::GlyphArrangement&> (glyphs).getGlyph (g).getBounds();
            if (box.expanded (2.0f).contains (p))
                return &link;
        }
    return nullptr;
}

void ModalLogin::ErrorBox::paint (juce::Graphics& g)
{
    if (displayText.isEmpty())
        return;

    g.setColour (errorColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (errorColour.interpolatedWith (juce::Colours::black, 0.93f));
    glyphs.draw (g);

    // Draws the link glyphs a second time over the full text, changing only their colour.
    g.setColour (linkColour);
    for (const auto& link : links)
        for (int i = link.firstGlyph; i < juce::jmin (link.endGlyph, glyphs.getNumGlyphs()); ++i)
            glyphs.getGlyph (i).draw (g);
}

void ModalLogin::ErrorBox::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (linkAt (e.position) != nullptr ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void ModalLogin::ErrorBox::mouseDown (const juce::MouseEvent& e)
{
    // The parser accepts any target in brackets, and a word such as "httpd" as a bare link. Only
    // targets with one of these two prefixes are opened; a click on another does nothing.
    if (auto* link = linkAt (e.position))
        if (link->url.startsWith ("http://") || link->url.startsWith ("https://"))
            LinkOpener::openUrl (link->url);
}

//==============================================================================

ModalLogin::ModalLogin (int width)
    : dialogWidth (width),
      contentWidth (width - 160),
      busyText ("Signing in.\n\nPlease wait."),
      emailField (LoginIcons::solidUser()),
      passwordField (LoginIcons::solidLock())
{
    setName ("Sign in");
    setTitle ("Login Dialog");
    setDescription ("Login Dialog");

    emailField.editor.setName ("Email");
    emailField.editor.setTitle ("email");
    passwordField.editor.setName ("Password");
    passwordField.editor.setTitle ("password");
    passwordField.editor.setPasswordCharacter (bullet);

    for (auto* field : { &emailField, &passwordField })
    {
        field->editor.setWantsKeyboardFocus (true);
        field->editor.setSelectAllWhenFocused (false);
        // Return typed in a field has to travel on to keyPressed(), which submits the form.
        field->editor.setEscapeAndReturnKeysConsumed (false);
        field->roundness = -5.0f;
    }

    submitButton.setButtonText ("Sign in");
    submitButton.iconSpec = LoginIcons::loginKey();
    submitButton.setWantsKeyboardFocus (true);
    submitButton.addListener (this);

    passwordField.addAndMakeVisible (revealButton);
    revealButton.onClick = [this]
    { toggleReveal(); };

    addAndMakeVisible (emailField);
    addAndMakeVisible (passwordField);
    addAndMakeVisible (submitButton);
    // The error box and the log button start hidden; setError() shows and hides them together.
    addChildComponent (errorBox);
    addChildComponent (saveLogButton);
    saveLogButton.setButtonText ("Save log to Desktop");
    saveLogButton.onClick = [this]
    { saveLogToDesktop(); };

    submitButton.setSize (0, 29);
    // Set before setSize() below, which runs resized() and with it the base class's layout.
    footerButtons = { &submitButton };

    // Reaches from 100 down to 480, the height of the form without an error. runSubmissionChecks()
    // clears the error when it disables the form, so the panel has that height under the cover.
    busyCover.setBounds (0, 100, dialogWidth, 380);
    addChildComponent (busyCover);

    setSize (dialogWidth, 480);
}

ModalLogin::~ModalLogin()
{
    submitButton.removeListener (this);
    busyCover.stopTimer();
}

void ModalLogin::show (juce::Component& parent)
{
    Modal::show (parent);
    // The password is emptied at each showing while the e-mail stays, so a returning user starts
    // in the password field.
    passwordField.editor.setText ({}, false);
    if (emailField.editor.getText().isNotEmpty())
        passwordField.editor.grabKeyboardFocus();
    else
        emailField.editor.grabKeyboardFocus();
}

void ModalLogin::hide()
{
    Modal::hide();
}

// An error takes precedence over the fields; otherwise the focus goes to the password once an
// e-mail is filled in.
void ModalLogin::focusDefaultComponent()
{
    if (errorBox.displayText.isNotEmpty())
        errorBox.grabKeyboardFocus();
    else if (emailField.editor.getText().isNotEmpty())
        passwordField.editor.grabKeyboardFocus();
    else
        emailField.editor.grabKeyboardFocus();
}

void ModalLogin::setError (const juce::String& message)
{
    errorBox.setMessage (message, contentWidth);
    const auto oldSize = getBounds().getHeight();

    if (message.isNotEmpty())
    {
        const auto bottom = errorBox.glyphs.getBoundingBox (0, -1, true).getBottom();
        // For text that ends at 47.6 the box is 47 + 4 = 51 high and the panel 510 + 51 = 561. The
        // box starts at 390, which leaves 120 below it for the footer.
        const int h = juce::jmax (0, (int) bottom) + 4;
        errorBox.setBounds (80, 390, contentWidth, h);
        errorBox.setVisible (true);
        saveLogButton.setVisible (true);
        setSize (getWidth(), 510 + h);
    }
    else
    {
        errorBox.setBounds ({});
        errorBox.setVisible (false);
        saveLogButton.setVisible (false);
        setSize (getWidth(), 480);
    }

    // setSize() calls resized() only when the size changes, so an error replaced by one of equal
    // height needs the direct call.
    if (getHeight() == oldSize)
        resized();
}

bool ModalLogin::keyPressed (const juce::KeyPress& key)
{
    // A child of a disabled component counts as disabled too, so Return cannot submit again while
    // the form is busy.
    if (key.getKeyCode() == juce::KeyPress::returnKey && submitButton.isEnabled())
    {
        submitButton.triggerClick();
        return true;
    }
    return false;
}

void ModalLogin::enablementChanged()
{
    const bool enabled = isEnabled();
    // The text is copied when the state changes, so busyText has to be set before the form is
    // disabled.
    busyCover.text = busyText;
    busyCover.cornerSize = getWrapper().cornerSize;
    busyCover.setVisible (! enabled);

    if (! enabled)
    {
        busyCover.toFront (false);
        busyCover.startTimerHz (60);
    }
    else
    {
        busyCover.stopTimer();
        // The focus depends on the error text, so an owner that reports a failure calls setError()
        // before enabling the form. A form hidden in the meantime takes no focus.
        if (isShowing())
            focusDefaultComponent();
    }
}

void ModalLogin::resized()
{
    // Has to come first: the log button below takes its row and height from the submit button.
    Modal::resized();
    emailField.setBounds (80, 200, contentWidth, 50);
    passwordField.setBounds (80, 300, contentWidth, 50);
    if (saveLogButton.isVisible())
        saveLogButton.setBounds (80, submitButton.getY(), 150, submitButton.getHeight());
}

void ModalLogin::buttonClicked (juce::Button* button)
{
    if (button == &submitButton)
        runSubmissionChecks();
}

// Checks the e-mail first and stops at the first failure, leaving the form enabled for another
// try.
void ModalLogin::runSubmissionChecks()
{
    const auto email = emailField.editor.getText();
    const auto password = passwordField.editor.getText();

    if (! LoginChecks::isValidEmail (email))
    {
        setError (invalidEmailText);
        return;
    }

    if (! LoginChecks::isValidPassword (password))
    {
        setError (invalidPasswordText);
        return;
    }

    setEnabled (false);
    setError ({});
    // Called last, so an owner that answers at once with setError() and setEnabled (true) does not
    // have its error cleared or the form disabled again.
    if (onSubmit)
        onSubmit();
}

// The text is taken out while the password character changes and then put back, so that it is laid
// out anew with the new character; 0 means no masking. Neither setText() call notifies listeners.
// The toggle has already changed state when onClick arrives.
void ModalLogin::toggleReveal()
{
    auto& editor = passwordField.editor;
    const auto text = editor.getText();
    editor.setText ({}, false);
    editor.setPasswordCharacter (revealButton.getToggleState() ? 0 : bullet);
    editor.setText (text, false);
    editor.moveCaretToEnd();
    editor.grabKeyboardFocus();
}

juce::File ModalLogin::saveLogToDesktop()
{
    // A window named "X logging window" gives "X Support Info.txt", with characters not allowed in
    // file names removed.
    const auto name = getLogWindow (*this).getName().replace ("logging window", "Support Info");
    const auto file = KnownFolders::desktop().getChildFile (juce::File::createLegalFileName (name + ".txt"));

    // The same support text as the log window saves: secrets a line might hold removed.
    const auto text = LoggingWindow::withoutSecrets (Logging::getInstance()->getLogText());
    file.getParentDirectory().createDirectory();
    // Replaces an earlier file of the same name. The arguments ask for UTF-8 without a byte order
    // mark and leave the line endings as they are.
    file.replaceWithText (text, false, false, nullptr);
    return file;
}

} // namespace Tazu
