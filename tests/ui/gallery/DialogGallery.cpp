// The toolkit's dialogs, sign-in form, grid and Markdown viewer, one scene at a time,
// written to a PNG for review:
//   tazu_ui_dialog_gallery <scene|all> <output.png|folder>

#include "DesktopCapture.h"
#include "GridView.h"
#include "LoginIcons.h"
#include "LookAndFeel.h"
#include "MarkdownViewer.h"
#include "ModalDialog.h"
#include "ModalLogin.h"
#include <TestEnvironment.h>
#include <WindowTestSupport.h>

#include <functional>
#include <iostream>

namespace
{
using TazuTest::pump;

// Sample text with headings of three levels, a continued list item, a nested one, a numbered list
// and a rule, so one picture shows how the viewer lays out each of them.
const char* licenceText = "# Licence Agreement\n"
                          "\n"
                          "Please read this agreement carefully before you install or use the software.\n"
                          "\n"
                          "## 1. Grant of licence\n"
                          "The maker grants you a personal, non-transferable right to use the software on the "
                          "computers you own.\n"
                          "\n"
                          "- You may install the software on up to three computers.\n"
                          "  This line continues the item above and lines up with its text.\n"
                          "- You may not rent, lend or resell the software.\n"
                          "    * Nested items are indented by their leading white space.\n"
                          "\n"
                          "### 1.1 Updates\n"
                          "1. Updates are part of the software.\n"
                          "2. They may be installed automatically.\n"
                          "---\n"
                          "Copyright 2026 Tazu. All rights reserved.\n";

/** Stands in for the main component: a sidebar and a few cards behind the dialogs. */
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff212a30));
        g.setColour (juce::Colour (0xff1b2228));
        g.fillRect (0, 0, 220, getHeight());
        // Two rows of four cards. Card 5, for example, is in column 1 of row 1, at x = 260 + 230 =
        // 490 and y = 60 + 300 = 360. Cards 0, 3 and 6 get the green.
        for (int i = 0; i < 8; ++i)
        {
            g.setColour (juce::Colour (i % 3 == 0 ? 0xff1ab188 : 0xff29333f));
            g.fillRoundedRectangle ((float) (260 + (i % 4) * 230), (float) (60 + (i / 4) * 300), 200.0f, 260.0f, 8.0f);
        }
    }
};

// One picture to take. The name is matched with the command line and names the file when all
// scenes run; build sets the scene up on the backdrop and leaves its objects in held.
struct Scene
{
    const char* name;
    const char* description;
    std::function<void (Backdrop&)> build;
};

// Keeps a scene's objects alive after its build function has returned, until the picture is taken.
// Clearing assigns the members in the order of declaration, so the order matters: the dialog goes
// before the viewer and the tick box it was given as plain pointers, and the grid before its
// model.
struct Holder
{
    std::unique_ptr<Tazu::ModalDialog> dialog;
    std::unique_ptr<Tazu::ModalLogin> login;
    std::unique_ptr<Tazu::MarkdownViewerComponent> viewer;
    std::unique_ptr<juce::ToggleButton> tick;
    std::unique_ptr<Tazu::GridView> grid;
    std::unique_ptr<Tazu::GridViewModel> model;
} held;

class Cards : public Tazu::GridViewModel
{
public:
    struct Card : juce::Component
    {
        bool selected = false;
        int index = 0;
        void paint (juce::Graphics& g) override
        {
            g.setColour (selected ? juce::Colour (0xff1ab188) : juce::Colour (0xff29333f));
            g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 8.0f);
            g.setColour (juce::Colours::whitesmoke);
            g.setFont (18.0f);
            g.drawText ("Product " + juce::String (index + 1), getLocalBounds(), juce::Justification::centred);
        }
    };
    int getNumItems() override { return 40; }
    // Takes charge of the existing component: a card is filled again and returned, and anything
    // else is deleted and replaced by a new card. A null pointer takes the second way too, where
    // delete does nothing.
    juce::Component* refreshComponentForItem (int index, bool selected, juce::Component* existing) override
    {
        auto* card = dynamic_cast<Card*> (existing);
        if (card == nullptr)
        {
            delete existing;
            card = new Card();
            card->setSize (200, 150);
        }
        // A reused card may have shown another item, so index and selection are both set each
        // time. They are plain fields, hence the repaint.
        card->index = index;
        card->selected = selected;
        card->repaint();
        return card;
    }
};

// Shows a filled-in form that the error and busy scenes then change. The reference points into
// held and is good until held is cleared or the next form is made.
Tazu::ModalLogin& makeLogin (Backdrop& main)
{
    held.login = std::make_unique<Tazu::ModalLogin> (1013);
    auto& form = *held.login;
    form.setName ("Sign in to Tazu");
    form.submitButton.setButtonText ("Sign in");
    form.submitButton.iconSpec = Tazu::LoginIcons::loginSignUp();
    form.busyText = "Logging you in.\n\nPlease wait.";
    form.emailField.editor.setText ("name@example.de");
    form.show (main);
    form.passwordField.editor.setText ("password1");
    return form;
}

// The list is built at the first call and then kept. Building it runs none of the scenes, so the
// usage text can list them before the toolkit is started.
const std::vector<Scene>& scenes()
{
    static const std::vector<Scene> all {
        { "dialog", "a question over the blurred backdrop, second button the default", [] (Backdrop& main)
          {
              held.dialog = std::make_unique<Tazu::ModalDialog>();
              held.dialog->setButtonHeight (35);
              held.dialog->setup ("Install", "Install *Welko* with all its *expansions*? This needs \"*\" 2.4 GB.", { "Install required", "Install all" }, {});
              held.dialog->show (main);
          } },
        { "licence", "the licence agreement in the Markdown viewer inside a dialog", [] (Backdrop& main)
          {
              // Viewer and tick box exist before the dialog, which is handed plain pointers while
              // held stays the owner.
              held.viewer = std::make_unique<Tazu::MarkdownViewerComponent> (licenceText);
              held.tick = std::make_unique<juce::ToggleButton> ("I accept the licence agreement");
              held.dialog = std::make_unique<Tazu::ModalDialog>();
              held.dialog->margins = { 140, 60, 60, 60 };
              held.dialog->setButtonHeight (35);
              held.dialog->addComponent (held.viewer.get(), true);
              held.dialog->addComponent (held.tick.get(), true);
              // Set before the dialog is shown, so that the sizes are there for its layout. On the
              // backdrop of 1200 by 800 the viewer gets 800 by 400 and the tick box 400 by 25. The
              // lambda refers to the backdrop, which must therefore outlive the dialog.
              held.dialog->onLayout = [&main]
              {
                  held.viewer->setSize (main.getWidth() - 400, main.getHeight() - 400);
                  held.tick->setSize (main.getWidth() - 800, 25);
              };
              held.dialog->setup ("Licence Agreement", "", { "Decline", "Accept" }, {});
              held.dialog->show (main);
          } },
        { "login-idle", "the sign-in form as it opens", [] (Backdrop& main)
          { makeLogin (main); } },
        { "login-error", "the sign-in form with an error holding a link", [] (Backdrop& main)
          {
              auto& form = makeLogin (main);
              form.setError ("The e-mail address or the password is wrong. Reset it at "
                             "[the account page](https://example.com/account) or see https://example.com/help");
          } },
        { "login-busy", "the sign-in form while the request runs", [] (Backdrop& main)
          {
              auto& form = makeLogin (main);
              // Disabling the form is what puts it into its busy state for this picture.
              form.setEnabled (false);
          } },
        { "grid", "a grid of cards with one selected, flow layout", [] (Backdrop& main)
          {
              held.model = std::make_unique<Cards>();
              held.grid = std::make_unique<Tazu::GridView> ("grid");
              held.grid->horizontalGap = 35;
              held.grid->verticalGap = 35;
              held.grid->setColour (Tazu::GridView::backgroundColourId, juce::Colour (0xff212a30));
              main.addAndMakeVisible (*held.grid);
              held.grid->setBounds (240, 20, main.getWidth() - 260, main.getHeight() - 40);
              // The model is set before the selection, so that item 5, drawn as "Product 6",
              // exists when it is selected.
              held.grid->setModel (held.model.get());
              held.grid->selectItem (5);
          } },
    };
    return all;
}

// Each scene gets a new backdrop, so nothing is left over from the one before. The result is false
// if the messages did not arrive or the file could not be written.
bool runScene (const Scene& scene, const juce::File& output)
{
    auto main = std::make_unique<Backdrop>();
    main->setBounds (40, 40, 1200, 800);
    main->addToDesktop (0);
    main->setVisible (true);
    main->setWantsKeyboardFocus (true);
    main->toFront (true);
    main->grabKeyboardFocus();
    // Gives the window time to open before the scene builds on it.
    pump (200);

    scene.build (*main);
    // What the scene posted (layouts, a dialog's opening) has arrived, and what that posted.
    for (int round = 0; round < 2; ++round)
        if (! TazuTest::pumpPastPosted())
        {
            std::cerr << "the scene's posted messages did not arrive\n";
            return false;
        }
    // The area is the backdrop's, but any visible window of the process that overlaps it is
    // painted too, such as a dialog with a window of its own.
    const auto image = TazuGallery::captureDesktop (main->getScreenBounds());

    // The scene's objects go before the backdrop, because they refer to it or are its children.
    // The pumping afterwards lets messages from the closing run before the next scene.
    held = {};
    main.reset();
    pump (100);

    output.getParentDirectory().createDirectory();
    // The output stream would add to the end of an existing file, so an old picture is removed
    // first.
    output.deleteFile();
    juce::FileOutputStream out (output);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return false;
    }
    std::cout << scene.name << ": " << scene.description << " -> " << output.getFullPathName() << "\n";
    return true;
}
} // namespace

// Returns 0 when all chosen scenes were written, 1 when at least one failed, and 2 for missing
// arguments or a scene name that matches nothing.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: tazu_ui_dialog_gallery <scene|all> <output.png|folder>\nscenes:\n";
        for (const auto& s : scenes())
            std::cerr << "  " << s.name << "  " << s.description << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce; // X set up as for the program (the window-test library)
    Tazu::LookAndFeel laf;
    // Made the default before any component exists. The typeface cache is then emptied, so that
    // fonts are looked up again under this look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    juce::Typeface::clearTypefaceCache();

    const juce::String which (argv[1]);
    // A relative path counts from the working directory, and an absolute one is taken as it is.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    int failures = 0, ran = 0;
    for (const auto& scene : scenes())
    {
        if (which != "all" && which != scene.name)
            continue;
        ++ran;
        // With "all" the target is a folder and each scene writes its own file there, such as
        // grid.png; otherwise the target is the file itself.
        if (! runScene (scene, which == "all" ? target.getChildFile (juce::String (scene.name) + ".png") : target))
            ++failures;
    }

    // The default must not point to laf any more when laf is destroyed at the end of main.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return ran == 0 ? 2 : (failures == 0 ? 0 : 1);
}
