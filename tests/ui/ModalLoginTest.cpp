/*
 * Opens a real login form over a host window and checks its layout, focus, input checks, busy
 * state, error links and saved log. A submit travels from the button or the Return key through the
 * form's own checks to onSubmit, where a fake account records the two fields and may answer on a
 * later message-loop turn, so tests pump the loop before they look. The link launcher is set
 * globally and has to be emptied once the test that set it ends.
 */
#include "ModalLogin.h"
#include "LinkOpener.h"
#include "Logging.h"
#include "LoggingWindow.h"
#include "LoginIcons.h"
#include "LookAndFeel.h"
#include "TestEnvironment.h"
#include "UiTestSupport.h"
#include "platform/KnownFolders.h"
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <set>

using namespace Tazu;

namespace
{
using TazuTest::pump;

/** Stands in for the account session that the shell wires to the form: it takes the
    two fields on submit and answers on a later message-loop turn. */
struct FakeAccount
{
    // One entry for each onSubmit call, e-mail first. An empty list shows that the form itself
    // stopped the submit.
    std::vector<std::pair<juce::String, juce::String>> requests;
    bool accept = false;
    // With false the request is recorded but not answered, which keeps the form in its busy state
    // for a test to examine.
    bool answer = true;
    juce::String failure = "Sign-in failed. See [the help page](https://example.com/help) or call us.";

    void attach (ModalLogin& form)
    {
        form.onSubmit = [this, &form]
        {
            requests.emplace_back (form.emailField.editor.getText(), form.passwordField.editor.getText());
            if (! answer)
                return;
            // The answer runs from the message queue, when the form may be gone. The pointer is
            // then null, and it is tested before accept and failure are read because the fake
            // belongs to the same fixture and would be gone as well.
            juce::Component::SafePointer<ModalLogin> safe (&form);
            juce::MessageManager::callAsync ([this, safe]
                                             {
                                                 if (safe == nullptr)
                                                     return;
                                                 if (accept)
                                                 {
                                                     safe->hide();
                                                     return;
                                                 }
                                                 // The error goes in before the form is enabled, so
                                                 // it is in place at the moment when the error box is
                                                 // expected to take the keyboard focus.
                                                 safe->setError (failure);
                                                 safe->setEnabled (true); });
        };
    }
};

// Host that the form is shown over. Its button holds the focus beforehand, which lets a test check
// that hiding the form gives the focus back.
struct Main : juce::Component
{
    juce::TextButton accountButton { "account" };
    Main()
    {
        addAndMakeVisible (accountButton);
        accountButton.setBounds (20, 20, 120, 30);
        accountButton.setWantsKeyboardFocus (true);
    }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff212a30));
        g.setColour (juce::Colour (0xff29333f));
        for (int i = 0; i < 6; ++i)
            g.fillRoundedRectangle ((float) (60 + i * 190), 120.0f, 170.0f, 220.0f, 8.0f);
    }
};

// Members are destroyed in reverse order, so the look-and-feel outlives the host, and the host
// outlives the form shown in it.
struct LoginFixture : ::testing::Test
{
    Tazu::LookAndFeel lookAndFeel;
    Main main;
    ModalLogin form { 1013 };
    FakeAccount account;
    std::unique_ptr<TazuUiTest::TestWindow> window;

    // The window has to be on screen before the button grabs the focus, because JUCE gives focus
    // only to a showing component. A failed assertion here skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        main.setLookAndFeel (&lookAndFeel);
        window = std::make_unique<TazuUiTest::TestWindow> (main, 1280, 800);
        ASSERT_TRUE (window->waitUntilShowing (true));
        main.accountButton.grabKeyboardFocus();
        form.setBackdrop (juce::Colour (0x80303038), 20);
        form.busyText = "Logging you in.\n\nPlease wait.";
        form.setName ("Sign in to Tazu");
        form.submitButton.setButtonText ("Sign in");
        form.submitButton.iconSpec = LoginIcons::loginSignUp();
        account.attach (form);
    }

    // The form leaves the host before the window closes, and the host lets go of the look-and-feel
    // before that is destroyed, as JUCE requires. A test's launcher may refer to a vector local to
    // that test, so it is dropped here, which also happens after a failed ASSERT.
    void TearDown() override
    {
        form.hide();
        window.reset();
        main.setLookAndFeel (nullptr);
        LinkOpener::setLauncher ({});
    }

    void enter (const juce::String& email, const juce::String& password)
    {
        form.emailField.editor.setText (email);
        form.passwordField.editor.setText (password);
    }

    // Text left in a hidden box counts as no error, so an empty result means that none is visible.
    juce::String errorText() const { return form.errorBox.isVisible() ? form.errorBox.displayText : juce::String(); }
};
} // namespace

TEST_F (LoginFixture, IdleFormLayoutAndFocus)
{
    // Both fields are filled before the form opens, to tell what show keeps from what it clears.
    // The e-mail stays, and its presence moves the starting focus to the password field.
    form.emailField.editor.setText ("name@example.de");
    form.passwordField.editor.setText ("left from before");
    form.show (main);
    pump (100);
    TazuUiTest::saveSnapshot (main, "login-idle");

    // The numbers fit together: the fields keep 80 pixels on each side (1013 - 2 x 80 = 853), the
    // button is centred ((1013 - 166) / 2 = 423 in whole pixels), and it ends at 391 + 29 = 420,
    // which is 60 above the form's lower edge.
    EXPECT_EQ (form.getWidth(), 1013);
    EXPECT_EQ (form.getHeight(), 480);
    EXPECT_EQ (form.submitButton.getBounds(), juce::Rectangle<int> (423, 391, 166, 29));
    EXPECT_EQ (form.emailField.getBounds(), juce::Rectangle<int> (80, 200, 853, 50));
    EXPECT_EQ (form.passwordField.getBounds(), juce::Rectangle<int> (80, 300, 853, 50));
    EXPECT_TRUE ((bool) form.submitButton.getProperties()["defaultButton"]);
    EXPECT_TRUE (form.passwordField.editor.isEmpty()) << "every show clears the password";
    EXPECT_TRUE (form.passwordField.editor.hasKeyboardFocus (true)) << "an e-mail is filled in";
    EXPECT_FALSE (form.errorBox.isVisible());
    EXPECT_FALSE (form.saveLogButton.isVisible());
    EXPECT_EQ (form.revealButton.getParentComponent(), &form.passwordField);

    form.hide();
    EXPECT_TRUE (main.accountButton.hasKeyboardFocus (false)) << "focus goes back";

    form.emailField.editor.clear();
    form.show (main);
    EXPECT_TRUE (form.emailField.editor.hasKeyboardFocus (true));
}

// One form stays open for the whole table, so each row first undoes what the previous one left:
// the busy state of an accepted submit, the error of a refused one and the recorded request.
TEST_F (LoginFixture, SubmissionChecks)
{
    form.show (main);
    const juce::String longName = juce::String::repeatedString ("a", 200000);
    // Eight characters in sixteen UTF-8 bytes. The explicit pointer type is needed because
    // juce::String expects ASCII from a plain char pointer.
    const juce::String eightUmlauts (juce::CharPointer_UTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"));

    struct Case
    {
        juce::String email, password, error;
    };
    // Rows sit on both sides of the limits: a last domain part of two letters passes and one
    // letter fails, eight password characters pass and seven fail. Spaces and a second @ are
    // accepted. The 200000-character name fails for want of an @, not for its length, as the last
    // row shows.
    const std::vector<Case> cases {
        { "name@example.de", "12345678", {} },
        { "name@example.d", "12345678", ModalLogin::invalidEmailText },
        { "nameexample.de", "12345678", ModalLogin::invalidEmailText },
        { "@example.de", "12345678", ModalLogin::invalidEmailText },
        { "name@.de", "12345678", ModalLogin::invalidEmailText },
        { "", "12345678", ModalLogin::invalidEmailText },
        { "name@mail.example.de", "12345678", {} },
        { "first last@exa@mple.de", "12345678", {} },
        { "name@example.de", "1234567", ModalLogin::invalidPasswordText },
        { "name@example.de", eightUmlauts, {} },
        { "wrong", "short", ModalLogin::invalidEmailText }, // only the e-mail message
        { longName, "12345678", ModalLogin::invalidEmailText },
        { longName + "@example.de", "12345678", {} },
    };

    account.answer = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email.substring (0, 40) + " / " + c.password);
        form.setEnabled (true);
        form.setError ({});
        account.requests.clear();
        enter (c.email, c.password);
        // triggerClick only posts the click, so nothing is submitted until pump runs the message
        // loop.
        form.submitButton.triggerClick();
        pump();

        if (c.error.isEmpty())
        {
            ASSERT_EQ (account.requests.size(), 1u);
            EXPECT_EQ (account.requests[0].first, c.email);
            EXPECT_EQ (account.requests[0].second, c.password);
            EXPECT_FALSE (form.isEnabled()) << "busy while the request runs";
            EXPECT_TRUE (form.busyCover.isVisible());
            EXPECT_EQ (form.busyCover.text, "Logging you in.\n\nPlease wait.");
        }
        else
        {
            EXPECT_TRUE (account.requests.empty());
            EXPECT_EQ (errorText(), c.error);
            EXPECT_TRUE (form.isEnabled());
            EXPECT_EQ (form.emailField.editor.getText(), c.email) << "fields stay as they were";
        }
    }
}

TEST_F (LoginFixture, ReturnSubmitsUnlessBusy)
{
    form.show (main);
    account.answer = false;
    enter ("name@example.de", "password1");

    for (auto* field : { &form.emailField, &form.passwordField })
    {
        // The first round leaves the form busy, as no answer comes. It has to be enabled again
        // before the focus call, because JUCE does not focus a disabled component.
        account.requests.clear();
        form.setEnabled (true);
        field->editor.grabKeyboardFocus();
        EXPECT_TRUE (TazuUiTest::pressKey (field->editor, juce::KeyPress (juce::KeyPress::returnKey)));
        pump();
        EXPECT_EQ (account.requests.size(), 1u) << field->editor.getName();
    }

    ASSERT_FALSE (form.isEnabled());
    TazuUiTest::saveSnapshot (main, "login-busy");
    account.requests.clear();
    EXPECT_FALSE (TazuUiTest::pressKey (form.passwordField.editor, juce::KeyPress (juce::KeyPress::returnKey)));
    pump();
    EXPECT_TRUE (account.requests.empty()) << "Return while busy does nothing";
    EXPECT_FALSE (TazuUiTest::pressKey (form, juce::KeyPress (juce::KeyPress::escapeKey))) << "other keys go on";
}

TEST_F (LoginFixture, FailedRequestShowsErrorWithLinks)
{
    std::vector<juce::StringArray> opened;
    LinkOpener::setLauncher ([&opened] (const juce::StringArray& args)
                             {
                                 opened.push_back (args);
                                 return true; });

    form.show (main);
    enter ("name@example.de", "password1");
    form.submitButton.triggerClick();
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return form.isEnabled(); },
                                      3000));
    pump (100);
    TazuUiTest::saveSnapshot (main, "login-error");

    EXPECT_EQ (form.errorBox.displayText, "Sign-in failed. See the help page or call us.");
    ASSERT_EQ (form.errorBox.links.size(), 1u);
    // firstGlyph and endGlyph also index the shown text, with the end exclusive. "Sign-in failed.
    // See " has 20 characters and the link text 13, so the range is 20 to 33.
    const auto& link = form.errorBox.links[0];
    EXPECT_EQ (link.url, "https://example.com/help");
    EXPECT_EQ (form.errorBox.displayText.substring (link.firstGlyph, link.endGlyph), "the help page");
    // The height depends on how the font lays out the text, so it is read and the rest is checked
    // against it. With h = 40 the box ends at 430, the form is 550 high and the button ends at
    // 490.
    const int h = form.errorBox.getHeight();
    EXPECT_EQ (form.errorBox.getBounds(), juce::Rectangle<int> (80, 390, 853, h));
    EXPECT_EQ (form.getHeight(), 510 + h);
    EXPECT_TRUE (form.saveLogButton.isVisible());
    EXPECT_EQ (form.saveLogButton.getBounds(), juce::Rectangle<int> (80, form.submitButton.getY(), 150, form.submitButton.getHeight()));
    EXPECT_EQ (form.submitButton.getBottom(), form.getHeight() - 60);
    EXPECT_TRUE (form.errorBox.hasKeyboardFocus (false)) << "re-enabled: the error takes the focus";
    EXPECT_EQ (form.getBounds().getCentre(), main.getLocalBounds().getCentre());

    // A click on the link's first glyph opens it; a click on plain text does nothing.
    auto& glyphs = form.errorBox.glyphs;
    // Glyph 21 lies inside the link and glyph 2 is the g of "Sign-in". Glyph boxes are in the
    // error box's own coordinates, so their centres serve as click positions.
    const auto onLink = glyphs.getGlyph (link.firstGlyph + 1).getBounds().getCentre();
    const auto onText = glyphs.getGlyph (2).getBounds().getCentre();
    juce::Component& box = form.errorBox;
    box.mouseDown (TazuUiTest::mouseEventAt (box, onText.toInt(), juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (opened.empty());
    box.mouseDown (TazuUiTest::mouseEventAt (box, onLink.toInt(), juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], Tazu::UrlOpener::commandFor ("https://example.com/help")) << "the desktop's opener with the link";

    // The link's glyphs are drawn in the link colour.
    const auto shot = form.errorBox.createComponentSnapshot (form.errorBox.getLocalBounds());
    int linkPixels = 0;
    // endGlyph is exclusive, hence the - 1. Joining the first and last glyph boxes covers the
    // whole link as long as it sits on one line.
    const auto linkArea = glyphs.getGlyph (link.firstGlyph).getBounds().getUnion (glyphs.getGlyph (link.endGlyph - 1).getBounds()).toNearestInt();
    for (int y = linkArea.getY(); y < linkArea.getBottom(); ++y)
        for (int x = linkArea.getX(); x < linkArea.getRight(); ++x)
        {
            const auto p = shot.getPixelAt (x, y);
            linkPixels += p.getBlue() > p.getRed() ? 1 : 0;
        }
    EXPECT_GT (linkPixels, 20);

    form.setError ({});
    EXPECT_EQ (form.getHeight(), 480);
    EXPECT_FALSE (form.saveLogButton.isVisible());
    EXPECT_FALSE (form.errorBox.isVisible());
    EXPECT_EQ (form.submitButton.getBounds(), juce::Rectangle<int> (423, 391, 166, 29));
}

// Marked-up links and bare web addresses both become links, in the order of the text. In the file
// row the shown text is "log at file" and the link covers characters 7 to 11. An unclosed bracket
// stays as typed, with no link.
TEST (ErrorBoxText, LinkMarkupTable)
{
    struct Case
    {
        const char* message;
        const char* shown;
        std::vector<std::pair<juce::String, juce::String>> links; // visible text, url
    };
    const std::vector<Case> cases {
        { "plain text", "plain text", {} },
        { "see [help](https://x.org/a) now", "see help now", { { "help", "https://x.org/a" } } },
        { "log at [file](C:\\logs\\a.txt)", "log at file", { { "file", "C:\\logs\\a.txt" } } },
        { "visit https://x.org/b?c=1 today", "visit https://x.org/b?c=1 today", { { "https://x.org/b?c=1", "https://x.org/b?c=1" } } },
        { "a [broken link", "a [broken link", {} },
        { "[x](http://a.b) and http://c.d", "x and http://c.d", { { "x", "http://a.b" }, { "http://c.d", "http://c.d" } } },
        { "see http://a.b [x](https://c.d)", "see http://a.b x", { { "http://a.b", "http://a.b" }, { "x", "https://c.d" } } },
        { "", "", {} },
    };

    for (const auto& c : cases)
    {
        ModalLogin::ErrorBox box;
        box.setMessage (c.message, 600);
        EXPECT_EQ (box.displayText, c.shown) << c.message;
        EXPECT_EQ (box.getText(), c.shown);
        ASSERT_EQ (box.links.size(), c.links.size()) << c.message;
        for (size_t i = 0; i < c.links.size(); ++i)
        {
            EXPECT_EQ (box.displayText.substring (box.links[i].firstGlyph, box.links[i].endGlyph), c.links[i].first);
            EXPECT_EQ (box.links[i].url, c.links[i].second);
        }
    }
}

TEST (ErrorBoxText, FileLinkIsDrawnButNotOpened)
{
    std::vector<juce::StringArray> opened;
    LinkOpener::setLauncher ([&opened] (const juce::StringArray& args)
                             {
                                 opened.push_back (args);
                                 return true; });
    ModalLogin::ErrorBox box;
    box.setSize (600, 60);
    box.setMessage ("open [the log](/home/someone/log.txt)", 600);
    ASSERT_EQ (box.links.size(), 1u);
    const auto p = box.glyphs.getGlyph (box.links[0].firstGlyph).getBounds().getCentre().toInt();
    // Proves that the point hits the link, so the empty list below means a refused target and not
    // a missed click.
    ASSERT_NE (box.linkAt (p.toFloat()), nullptr);
    juce::Component& c = box;
    c.mouseDown (TazuUiTest::mouseEventAt (c, p, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (opened.empty());
    // A plain TEST has no TearDown, and the launcher refers to the local vector, so it is dropped
    // here.
    LinkOpener::setLauncher ({});
}

// Showing and masking change the editor's password character: 0 displays the text as it is, 0x2022
// draws a bullet for each character.
TEST_F (LoginFixture, RevealToggleKeepsThePassword)
{
    form.show (main);
    form.passwordField.editor.setText ("secret-pass");
    EXPECT_EQ (form.passwordField.editor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);

    form.revealButton.triggerClick();
    pump();
    EXPECT_EQ (form.passwordField.editor.getPasswordCharacter(), 0) << "shown";
    EXPECT_EQ (form.passwordField.editor.getText(), "secret-pass");

    form.revealButton.triggerClick();
    pump();
    EXPECT_EQ (form.passwordField.editor.getPasswordCharacter(), (juce::juce_wchar) 0x2022) << "masked again";
    EXPECT_EQ (form.passwordField.editor.getText(), "secret-pass");
    // "secret-pass" has 11 characters, so the caret is expected at the end, with the focus in the
    // editor, ready for more typing.
    EXPECT_EQ (form.passwordField.editor.getCaretPosition(), 11);
    EXPECT_TRUE (form.passwordField.editor.hasKeyboardFocus (true));
}

TEST_F (LoginFixture, SaveLogOverwritesTheDesktopFile)
{
    getLogWindow (main).setName ("Tazu Dorvo logging window");
    Logging::logMessage ("first line for the support file", LogLevel::INFO);
    const auto file = form.saveLogToDesktop();
    EXPECT_EQ (file.getParentDirectory(), KnownFolders::desktop());
    EXPECT_EQ (file.getFileName(), "Tazu Dorvo Support Info.txt");
    EXPECT_TRUE (file.loadFileAsString().contains ("first line for the support file"));

    Logging::logMessage ("second line", LogLevel::INFO);
    form.saveLogButton.triggerClick();
    pump();
    EXPECT_TRUE (file.loadFileAsString().contains ("second line"));
    // The header's time and the processor's clock (it follows the load) are read anew for
    // each text: compare without them.
    auto withoutTimestamp = [] (const juce::String& text)
    {
        juce::StringArray kept;
        for (const auto& line : juce::StringArray::fromLines (text))
            if (! line.startsWith ("Timestamp:") && ! line.startsWith ("CPU:"))
                kept.add (line);
        return kept.joinIntoString ("\n");
    };
    EXPECT_EQ (withoutTimestamp (file.loadFileAsString()), withoutTimestamp (Logging::getInstance()->getLogText()));
    // One file after two saves shows that the second replaced the first. This relies on a desktop
    // folder without files when the test begins.
    EXPECT_EQ (KnownFolders::desktop().getNumberOfChildFiles (juce::File::findFiles), 1);

    // A secret that reached a line anyway is not handed out with the support text.
    Logging::logMessage ("reply carried password=hunter2-secret and Cookie: sid=c00kie-value", LogLevel::INFO);
    form.saveLogToDesktop();
    const auto saved = file.loadFileAsString();
    // The label has to survive: it proves that the line was saved and only the values were cut
    // out.
    EXPECT_TRUE (saved.contains ("reply carried password=")) << saved;
    EXPECT_FALSE (saved.contains ("hunter2-secret"));
    EXPECT_FALSE (saved.contains ("c00kie-value"));
}

// With an e-mail filled in, the walk starts at the password field. Reaching the e-mail editor by
// moving forwards shows that the focus wraps round inside the form instead of leaving it for the
// host's button.
TEST_F (LoginFixture, TabStaysInsideTheForm)
{
    form.emailField.editor.setText ("name@example.de");
    form.show (main);
    TazuUiTest::pump();
    ASSERT_TRUE (form.passwordField.editor.hasKeyboardFocus (true));

    std::set<juce::Component*> visited;
    for (int i = 0; i < 8; ++i)
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        ASSERT_NE (focused, nullptr);
        EXPECT_TRUE (form.isParentOf (focused)) << "step " << i;
        EXPECT_NE (focused, &main.accountButton);
        visited.insert (focused);
        focused->moveKeyboardFocusToSibling (true);
    }
    EXPECT_TRUE (visited.count (&form.emailField.editor) == 1);
    EXPECT_TRUE (visited.count (&form.submitButton) == 1);
}
