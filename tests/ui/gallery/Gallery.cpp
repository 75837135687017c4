// The toolkit's widgets, one scene at a time, written to a PNG for review:
//   tazu_ui_gallery <scene|all> <output.png|folder>
// Scenes open real windows (popup menus and tooltips included) and the PNG is made of
// every window on the desktop, painted at its screen position.

#include "Cover.h"
#include "DesktopCapture.h"
#include "Drawing.h"
#include "FocusHighlighter.h"
#include "IOSToggle.h"
#include "Icons.h"
#include "LoggingWindow.h"
#include "LookAndFeel.h"
#include "PathButton.h"
#include "Spinner.h"
#include <TestEnvironment.h>
#include <WindowTestSupport.h>

#include <juce_gui_extra/juce_gui_extra.h>

#include <iostream>

namespace
{
using TazuTest::pump;

// Shared between waitFor, which sets it, and runScene, which clears it just before a scene's
// afterShown step and reads it once the scene's windows are gone. A plain flag is enough because
// waiting and checking both happen inside runScene.
bool sceneWaitFailed = false;

/** Runs the message loop until the scene shows what it waits for; a scene whose wait
    timed out fails. */
void waitFor (const char* what, std::function<bool()> shows)
{
    // A timeout is recorded, not thrown: the caller carries on and runScene still closes the
    // scene's windows before it reports the failure.
    if (! TazuTest::pumpUntil (std::move (shows), 10000))
    {
        std::cerr << "timed out waiting for " << what << "\n";
        sceneWaitFailed = true;
    }
}

using SceneMaker = std::function<std::unique_ptr<juce::Component>()>;

// One row of the scene table. runScene calls make, places and shows the result, then calls
// afterShown if there is one, so a maker must not expect its component to have a window or a
// screen position yet.
struct Scene
{
    // Serves as the command-line argument and, with "all", as the PNG's file name, so it has to be
    // unique and usable as a file name.
    const char* name;
    const char* description;
    // Relative to the screen origin that runScene picks; the size also becomes the size of the
    // scene's window.
    juce::Rectangle<int> bounds;
    SceneMaker make;
    // Runs once the scene is on the desktop and has asked for the focus, so screen positions and
    // the peer are available. May be empty.
    std::function<void (juce::Component&)> afterShown;
    /** Placed at the bottom-right corner of the screen instead of the top-left. */
    bool atBottomRight = false;
};

juce::Colour sceneBackground (0xff1b2228);

// Background for the scenes and owner of the widgets placed on them. The child order is the order
// of the add calls, and the steps that run after a scene is shown find their buttons by that
// index.
struct Panel : juce::Component
{
    std::function<void (juce::Graphics&)> painter;
    // Holds the children on the heap, so the references that add returns stay valid when the
    // vector grows. A child that is later moved into a viewport is still owned here.
    std::vector<std::unique_ptr<juce::Component>> owned;

    // Constructs a T from args, places it in this panel's coordinates and returns a reference for
    // further setup. The panel keeps the ownership, so callers must not delete the result.
    template <typename T, typename... Args>
    T& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto c = std::make_unique<T> (std::forward<Args> (args)...);
        c->setBounds (bounds);
        addAndMakeVisible (*c);
        // Taken before the move below, which leaves c null.
        auto& ref = *c;
        owned.push_back (std::move (c));
        return ref;
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (sceneBackground);
        // Calling an empty std::function would throw, and scenes such as the menu have no painter.
        if (painter)
            painter (g);
    }
};

// The text gets a fixed box of 300 by 16 pixels, so a longer caption is shortened rather than
// running into the next column.
void caption (juce::Graphics& g, Tazu::LookAndFeel& laf, const juce::String& text, int x, int y)
{
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (laf.getFont (400, 12.0f));
    g.drawText (text, x, y, 300, 16, juce::Justification::centredLeft);
}

// Throws std::bad_cast if the default look is of another class, so main has to install its own
// before a scene is made or painted.
Tazu::LookAndFeel& toolkitLook()
{
    return dynamic_cast<Tazu::LookAndFeel&> (juce::LookAndFeel::getDefaultLookAndFeel());
}

std::unique_ptr<juce::Component> controlsScene()
{
    auto panel = std::make_unique<Panel>();
    auto& laf = toolkitLook();

    panel->add<juce::TextButton> ({ 20, 30, 120, 32 }, "Text button");
    auto& off = panel->add<juce::TextButton> ({ 150, 30, 120, 32 }, "Disabled");
    off.setEnabled (false);

    const float positions[] = { 0.0f, 0.5f, 1.0f };
    int y = 90;
    for (auto p : positions)
    {
        auto& t = panel->add<Tazu::IOSToggle> ({ 20, y, 260, 22 }, "Switch at " + juce::String (p, 1));
        t.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff1ab188));
        // Sets the drawn position directly and leaves the toggle state alone, since an on/off
        // state could not express the half-way picture. The three rows land at y = 90, 122 and
        // 154, which leaves y at 186 for the disabled switch.
        t.position = p;
        y += 32;
    }
    auto& disabledSwitch = panel->add<Tazu::IOSToggle> ({ 20, y, 260, 22 }, "Disabled switch, on");
    disabledSwitch.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xff1ab188));
    // Here the switch is turned on through its state, unlike the three above, and without telling
    // listeners.
    disabledSwitch.setToggleState (true, juce::dontSendNotification);
    disabledSwitch.setEnabled (false);

    auto& combo = panel->add<juce::ComboBox> ({ 320, 30, 180, 28 });
    // Ids count up from 1, giving 1 and 2; 0 is not usable because a ComboBox takes it to mean
    // that nothing is selected.
    combo.addItemList ({ "First choice", "Second choice" }, 1);
    combo.setSelectedId (1);
    auto& noArrow = panel->add<juce::ComboBox> ({ 320, 70, 180, 28 });
    noArrow.getProperties().set ("drawArrow", false);
    noArrow.addItem ("No arrow", 1);
    noArrow.setSelectedId (1);

    auto& editor = panel->add<juce::TextEditor> ({ 320, 110, 180, 28 });
    editor.setText ("Text editor");
    auto& label = panel->add<juce::Label> ({ 320, 150, 180, 24 });
    label.setText ("A label", juce::dontSendNotification);
    auto& alt = panel->add<juce::Label> ({ 320, 180, 180, 24 });
    alt.setText ("hidden", juce::dontSendNotification);
    alt.getProperties().set ("altText", "Alternative text");

    panel->add<Tazu::PathButton> ({ 540, 30, 28, 28 }, "ellipsis-v.svg", 0.1f, true);
    auto& bg = panel->add<Tazu::PathButton> ({ 580, 30, 28, 28 }, "ellipsis-v.svg", 0.2f, true);
    bg.setColour (Tazu::PathButton::backgroundColourId, juce::Colour (0xff3a4650));
    auto& dim = panel->add<Tazu::PathButton> ({ 620, 30, 28, 28 }, "ellipsis-v.svg", 0.2f, true);
    dim.setColour (Tazu::PathButton::backgroundColourId, juce::Colour (0xff1ab188));
    dim.setEnabled (false);

    // The two columns of 130 fill the header's width of 260 exactly. Column ids must not be 0, and
    // the sort call refers to the id, not to the position.
    auto& header = panel->add<juce::TableHeaderComponent> ({ 540, 80, 260, 26 });
    header.addColumn ("Name", 1, 130);
    header.addColumn ("Size", 2, 130);
    header.setSortColumnId (1, true);

    auto& viewport = panel->add<juce::Viewport> ({ 540, 120, 260, 110 });
    // Created through the panel so that the panel owns it; setViewedComponent then makes it a
    // child of the viewport. Its height of 400 against the viewport's 110 is what brings up the
    // vertical scroll bar.
    auto& content = panel->add<Panel> ({ 0, 0, 240, 400 });
    content.painter = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        // The last stripe starts at 8 + 19 * 20 = 388 and ends at 400, the bottom edge of the
        // content.
        for (int i = 0; i < 20; ++i)
            g.fillRect (8, 8 + i * 20, 200, 12);
    };
    // False keeps the viewport from deleting the content, which the outer panel already owns; true
    // would delete it twice.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);

    // The lambda outlives this function, but the reference stays good: it names the look-and-feel
    // object in main, which lives until all scenes have been destroyed.
    panel->painter = [&laf] (juce::Graphics& g)
    {
        caption (g, laf, "Buttons", 20, 10);
        caption (g, laf, "Switches (off, half way, on, disabled)", 20, 70);
        caption (g, laf, "Combo boxes, text editor, labels", 320, 10);
        caption (g, laf, "Icon buttons, table header, scroll bar", 540, 10);

        g.setColour (juce::Colours::white);
        g.setFont (laf.getFont (400, 14.0f));
        // Uses the same rectangle as the outline drawn below it, so the picture shows how the
        // wrapped lines sit inside their area.
        Tazu::drawWrappedText (g, "Wrapped text: a card title-with-hyphens that needs two lines or more", { 20.0f, 250.0f, 220.0f, 70.0f }, juce::Justification::centred, 1.3f);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.drawRect (20, 250, 220, 70);

        Tazu::fillAndOutline (g, { 320.0f, 250.0f, 120.0f, 60.0f }, juce::Colour (0xff29333f), 10.0f, Tazu::topLeftCorner | Tazu::bottomRightCorner, juce::Colour (0xff94aac2), 2.0f);
        // A radius of 30 on a box of 60 by 60 turns four rounded corners into a full circle.
        Tazu::fillAndOutline (g, { 460.0f, 250.0f, 60.0f, 60.0f }, juce::Colour (0xff29333f), 30.0f, Tazu::allCorners, juce::Colour (0xff6495ed), 2.0f);
        caption (g, laf, "Per-corner boxes", 320, 315);

        const char* weights[] = { "Light 300", "Regular 400", "Medium 500", "SemiBold 600", "Bold 700" };
        int x = 540;
        // The weight is computed from the index, 300 for i = 0 up to 700 for i = 4, so the labels
        // must stay in ascending order without gaps.
        for (int i = 0; i < 5; ++i)
        {
            g.setColour (juce::Colours::white);
            g.setFont (laf.getFont (300 + 100 * i, 16.0f));
            g.drawText (weights[i], x, 250 + i * 20, 260, 20, juce::Justification::centredLeft);
        }
    };
    return panel;
}

std::unique_ptr<juce::Component> modalScene()
{
    auto panel = std::make_unique<Panel>();
    auto& laf = toolkitLook();

    // These local classes pass their painting straight to the look-and-feel's modal functions, so
    // the panel and its buttons can be pictured without running a modal dialog.
    struct ModalFace : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            toolkitLook().drawModalPanel (g, *this, juce::Colour (0xff202730), juce::Colour (0xff29333f), juce::Colour (0x0dffffff), 6.0f);
        }
    };
    struct FaceButton : juce::TextButton
    {
        using juce::TextButton::TextButton;
        juce::String icon;
        void paintButton (juce::Graphics& g, bool over, bool down) override
        {
            toolkitLook().drawModalButtonFace (g, *this, juce::Colour (0xff202730), 6.0f, over, down, icon);
        }
    };

    // The buttons are siblings of the face, not children of it. They are added later and so lie on
    // top, and their positions are relative to the scene.
    auto& face = panel->add<ModalFace> ({ 40, 30, 600, 320 });
    face.setName ("Install");
    auto& b1 = panel->add<FaceButton> ({ 120, 280, 200, 40 }, "Cancel");
    auto& b2 = panel->add<FaceButton> ({ 360, 280, 200, 40 }, "Continue");
    b2.getProperties().set ("defaultButton", true);
    b2.icon = Tazu::InlineIcons::modalLogo();
    juce::ignoreUnused (b1, laf);
    return panel;
}

std::unique_ptr<juce::Component> coverScene()
{
    auto panel = std::make_unique<Panel>();
    // A component paints itself before its children, so this form ends up beneath the cover that
    // is added next.
    panel->painter = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xff29333f));
        g.fillRoundedRectangle (40.0f, 30.0f, 560.0f, 440.0f, 6.0f);
        g.setColour (juce::Colours::white);
        g.setFont (toolkitLook().getFont (500, 20.0f));
        g.drawText ("A form behind the cover", 60, 60, 500, 30, juce::Justification::centredLeft);
    };
    // Bounds and corner size repeat those of the painted form (40, 30, 560, 440 and 6); if one
    // changes without the other, the form's edge shows past the cover.
    auto& cover = panel->add<Tazu::Cover> ({ 40, 30, 560, 440 });
    cover.text = "Signing in, please wait";
    cover.cornerSize = 6.0f;
    // The timer fires while the message loop runs, which the pump calls in runScene provide.
    cover.startTimerHz (60);

    // The three spinners are set up alike and differ in their bounds and thickness alone.
    auto& bar = panel->add<Tazu::Spinner> ({ 640, 60, 250, 8 });
    bar.thickness = 4.0f;
    auto& ring = panel->add<Tazu::Spinner> ({ 660, 120, 120, 120 });
    ring.thickness = 10.0f;
    auto& small = panel->add<Tazu::Spinner> ({ 800, 120, 60, 60 });
    small.thickness = 6.0f;
    return panel;
}

std::unique_ptr<juce::Component> focusScene()
{
    auto panel = std::make_unique<Panel>();
    auto& button = panel->add<juce::TextButton> ({ 40, 40, 140, 34 }, "Focused button");
    button.setWantsKeyboardFocus (true);

    auto& wide = panel->add<juce::TextButton> ({ 40, 120, 140, 34 }, "focusLeft 10");
    wide.getProperties().set ("focusLeft", 10);

    auto& viewport = panel->add<juce::Viewport> ({ 240, 30, 260, 160 });
    auto& content = panel->add<Panel> ({ 0, 0, 240, 400 });
    auto& inner = content.add<juce::TextButton> ({ 40, 120, 140, 34 }, "In a viewport");
    inner.setWantsKeyboardFocus (true);
    viewport.setViewedComponent (&content, false);
    // Scrolling by 80 puts the button, at y = 120 in the content, at y = 40 in the viewport and y
    // = 70 in the panel. A ring has to follow that shift to land on the button.
    viewport.setViewPosition (0, 80);

    // The rings start with empty bounds and are added last, which places them above the buttons
    // and the viewport.
    auto& ring = panel->add<Tazu::FocusHighlighter> ({ 0, 0, 0, 0 });
    auto& ring2 = panel->add<Tazu::FocusHighlighter> ({ 0, 0, 0, 0 });
    auto& ring3 = panel->add<Tazu::FocusHighlighter> ({ 0, 0, 0, 0 });
    // Called by hand because just one component can hold the keyboard focus at a time, while the
    // picture shows three rings at once. This comes after the layout and scrolling above, so that
    // the targets are already in their final places.
    ring.globalFocusChanged (&button);
    ring2.globalFocusChanged (&wide);
    ring3.globalFocusChanged (&inner);
    return panel;
}

std::unique_ptr<juce::Component> menuScene()
{
    auto panel = std::make_unique<Panel>();
    panel->add<juce::TextButton> ({ 20, 20, 180, 30 }, "Menu opens here");
    return panel;
}

// Builds the menu and opens it at the scene's first child. The call returns before the menu is up,
// so runScene waits for its window afterwards.
void openMenu (juce::Component& scene)
{
    // Used for both sub-menu entries. Its ids, 21 and 22, stay apart from those of the main menu,
    // and none is 0, which JUCE reports when a menu is dismissed without a choice.
    juce::PopupMenu sub;
    sub.addItem (21, "Sub-item");
    sub.addItem (22, "Ticked sub-item", true, true);

    juce::PopupMenu menu;
    menu.addSectionHeader ("Product");
    menu.addItem (1, "Download");
    menu.addItem (2, "Verify\tCtrl+V");
    menu.addItem (3, "Ticked item", true, true);
    menu.addItem (4, "Inactive item", false);
    menu.addSeparator();
    menu.addSubMenu ("Sub-menu", sub);
    // The arguments after the sub-menu are active, no icon and ticked: a tick on an entry that
    // opens a sub-menu.
    menu.addSubMenu ("Ticked sub-menu", sub, true, nullptr, true);
    juce::PopupMenu::Item withIcon ("Item with icon");
    withIcon.itemID = 5;
    withIcon.image = Tazu::createIconDrawable ("ellipsis-v.svg");
    // The drawable is used without a check, so createIconDrawable has to deliver one for this
    // name. Just the parts drawn in black change colour.
    withIcon.image->replaceColour (juce::Colours::black, juce::Colour (0xfff0f8ff));
    menu.addItem (std::move (withIcon));
    menu.addItem (6, "Version history");

    auto* target = scene.getChildComponent (0);
    // The target is found by index, so the button must remain the first child of the menu scene.
    // Item 2 is the "Verify" row that highlightSecondItem points at.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target).withItemThatMustBeVisible (2));
}

void highlightSecondItem (juce::Component& scene)
{
    // Move the mouse over the "Verify" row so that the highlight shows.
    for (auto* c : TazuGallery::visibleWindows())
    {
        // Passes over the scene itself and windows too small to be the menu. In the menu, child 0
        // is the section header and child 1 "Download", so child 2 is "Verify"; an item added
        // above it shifts this index.
        if (c == &scene || c->getNumChildComponents() < 3)
            continue;
        if (auto* item = c->getChildComponent (2))
        {
            auto mouse = juce::Desktop::getInstance().getMainMouseSource();
            // Two different positions, two pixels apart, make the pointer move while the menu is
            // open; the pump between them lets the message loop deal with the first.
            mouse.setScreenPosition (item->getScreenBounds().getCentre().toFloat() + juce::Point<float> (0, 2));
            pump (100);
            mouse.setScreenPosition (item->getScreenBounds().getCentre().toFloat());
        }
    }
}

// Outlives hoverForTooltip because the picture is taken after that function returns. runScene
// resets it after each scene, so the window is not left to static destruction, when JUCE has
// already shut down.
std::unique_ptr<juce::TooltipWindow> tooltip;

// The button is 120 by 30 and must fit the 520 by 300 scene: placed at (380, 250) it ends at (500,
// 280), leaving 20 pixels to the right and below.
std::unique_ptr<juce::Component> tooltipScene (juce::Point<int> buttonAt)
{
    auto panel = std::make_unique<Panel>();
    auto& button = panel->add<juce::TextButton> ({ buttonAt.x, buttonAt.y, 120, 30 }, "Account");
    button.setTooltip ("Signed in as ann@example.com\n#Account 1234, plan studio\n#Last sign-in today");
    return panel;
}

void hoverForTooltip (juce::Component& scene)
{
    // Without a parent the tooltip becomes a desktop window of its own, which the capture needs.
    // The delay of 100 ms keeps the wait short.
    tooltip = std::make_unique<juce::TooltipWindow> (nullptr, 100);
    if (juce::Desktop::canUseSemiTransparentWindows())
        tooltip->setOpaque (false);

    // The pointer moves as the X server would report it to the window.
    auto* button = scene.getChildComponent (0);
    // Exists because runScene has added the scene to the desktop by now; on a component without a
    // window it would be null.
    auto* peer = scene.getPeer();
    const auto centre = button->getScreenBounds().getCentre().toFloat();
    // Approaches from 6 and 3 pixels to the right and comes to rest on the button's centre, with
    // posted messages handled after each step.
    for (auto offset : { 6.0f, 3.0f, 0.0f })
    {
        const auto at = centre + juce::Point<float> (offset, 0);
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (at);
        // The peer expects positions relative to its window, hence the conversion from screen
        // coordinates. Empty modifiers mean that no button is held, so this counts as a move and
        // not as a drag.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (at), juce::ModifierKeys(), juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
        TazuTest::pumpPastPosted();
    }
    waitFor ("the tooltip", []
             { return tooltip->isVisible() && tooltip->isOnDesktop(); });
}

std::unique_ptr<juce::Component> bubbleScene()
{
    auto panel = std::make_unique<Panel>();
    panel->add<juce::TextButton> ({ 60, 130, 140, 30 }, "Bubble above");
    panel->add<juce::TextButton> ({ 300, 60, 140, 30 }, "Bubble below");
    panel->add<juce::TextButton> ({ 80, 330, 140, 30 }, "Bubble beside");
    return panel;
}

void showBubbles (juce::Component& scene)
{
    // Pairs a child's index with the one side its bubble may use. The indices follow the add calls
    // in bubbleScene; the bubbles are appended behind the three buttons and leave them unchanged.
    const std::pair<int, int> placements[] = { { 0, juce::BubbleComponent::above },
                                               { 1, juce::BubbleComponent::below },
                                               { 2, juce::BubbleComponent::right } };
    for (auto [child, placement] : placements)
    {
        auto owned = std::make_unique<juce::BubbleMessageComponent> (0);
        // Read before the move below, which leaves owned empty.
        auto* bubble = owned.get();
        dynamic_cast<Panel&> (scene).owned.push_back (std::move (owned));
        // A single permitted side fixes where the bubble goes; with more, JUCE would choose by the
        // space available.
        bubble->setAllowedPlacement (placement);
        // Added while still hidden: showAt works out the position relative to the parent and then
        // makes the bubble visible.
        scene.addChildComponent (bubble);
        juce::AttributedString text;
        text.append ("A bubble pointing at its button", toolkitLook().getFont (400, 14.0f), juce::Colours::white);
        bubble->showAt (scene.getChildComponent (child), text, 0, false, true);
    }
}

// Fills the log before its window is asked for. The second argument is the level: 0 to 4 all
// occur, and 1 has a second, overlong line to show the shortening. The panel itself stays empty as
// a backdrop.
std::unique_ptr<juce::Component> logScene()
{
    auto panel = std::make_unique<Panel>();
    Tazu::Logging::logMessage ("Tazu Dorvo 3.1.8 started", 2);
    Tazu::Logging::logMessage ("debug: probing folders", 0);
    Tazu::Logging::logMessage ("Checking for updates of Tazu Dorvo", 1);
    Tazu::Logging::logMessage ("Download queued: Welko Expansion 2", 3);
    Tazu::Logging::logMessage ("Failed to download: connection reset", 4);
    Tazu::Logging::logMessage ("A rather long line of text that will need shortening with an ellipsis at the end of the row "
                               "because it does not fit",
                               1);
    return panel;
}

void showLogWindow (juce::Component& scene)
{
    auto& window = Tazu::getLogWindow (scene);
    window.setName ("Tazu Dorvo logging window");
    // In screen coordinates, so it follows the scene's place on the desktop: with the scene at
    // (40, 40) the window opens at (60, 60) and stays inside the 660 by 360 backdrop.
    window.setBounds (scene.getScreenX() + 20, scene.getScreenY() + 20, 600, 300);
    window.setVisible (true);
}

const std::vector<Scene>& scenes()
{
    // Built on the first call and shared by main and usage. The order here is the order in which
    // "all" runs and in which the usage text lists the scenes.
    static const std::vector<Scene> all {
        { "controls", "buttons, switches, combo boxes, editor, labels, icon buttons, header, scroll bar, text", { 0, 0, 820, 360 }, controlsScene, {} },
        { "modal", "the toolkit's modal panel with its buttons", { 0, 0, 680, 380 }, modalScene, {} },
        { "cover", "busy cover with its arc, bar and ring spinners", { 0, 0, 920, 500 }, coverScene, {} },
        { "focus", "focus rings: plain, widened left, inside a viewport", { 0, 0, 540, 220 }, focusScene, {} },
        { "menu", "a real popup menu with every kind of item", { 0, 0, 520, 440 }, menuScene, [] (juce::Component& s)
          { openMenu (s); } },
        { "tooltip-top-left", "a tooltip under the mouse near the top-left of the screen", { 0, 0, 520, 300 }, []
          { return tooltipScene ({ 20, 20 }); },
          hoverForTooltip },
        { "tooltip-bottom-right", "a tooltip under the mouse near the bottom-right of the screen", { 0, 0, 520, 300 }, []
          { return tooltipScene ({ 380, 250 }); },
          hoverForTooltip,
          true },
        { "bubble", "bubbles with their arrow above, below and beside", { 0, 0, 520, 420 }, bubbleScene, showBubbles },
        { "log", "the log window with a line of each level", { 0, 0, 660, 360 }, logScene, [] (juce::Component& s)
          { showLogWindow (s); } },
    };
    return all;
}

// Shows one scene, captures it, closes what it opened and then writes the PNG. Returns false if a
// wait timed out or the file could not be written; after a timeout an existing output file is left
// as it was.
bool runScene (const Scene& scene, const juce::File& output, juce::Point<int> screenOrigin)
{
    if (scene.atBottomRight)
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Replaces the caller's origin so that the scene ends 10 pixels short of the corner. On a
        // usable area of 1280 by 1024, a 520 by 300 scene gets the origin (750, 714).
        screenOrigin = screen.getBottomRight() - scene.bounds.getBottomRight() - juce::Point<int> (10, 10);
    }

    auto component = scene.make();
    component->setBounds (scene.bounds + screenOrigin);
    // Style flags of 0 ask for a bare window, without title bar or border.
    component->addToDesktop (0);
    component->setVisible (true);
    // Without a window manager nothing gets the focus by itself, and JUCE closes popup
    // menus of an application that is not in the foreground.
    component->setWantsKeyboardFocus (true);
    component->toFront (true);
    component->grabKeyboardFocus();
    pump (200);

    // Cleared per scene, so that one scene's timeout does not fail the scenes after it.
    sceneWaitFailed = false;
    if (scene.afterShown)
        scene.afterShown (*component);
    TazuTest::pumpPastPosted();
    // Tied to the name in the scene table: renaming that scene would skip both waits and the
    // highlight.
    if (juce::String (scene.name) == "menu")
    {
        waitFor ("the menu", []
                 { return TazuGallery::visibleWindows().size() > 1; });
        // The menu paints its highlight once it has seen the pointer over the row.
        const auto unlit = TazuGallery::captureDesktop (TazuGallery::desktopBounds());
        // Has to come after the unlit capture, which is the reference for detecting the highlight.
        highlightSecondItem (*component);
        waitFor ("the menu's highlight", [&]
                 {
                     // Paints the desktop afresh on each poll and compares every second pixel in
                     // both directions. One differing pixel, wherever it lies, ends the wait.
                     const auto now = TazuGallery::captureDesktop (TazuGallery::desktopBounds());
                     for (int y = 0; y < now.getHeight(); y += 2)
                         for (int x = 0; x < now.getWidth(); x += 2)
                             if (now.getPixelAt (x, y) != unlit.getPixelAt (x, y))
                                 return true;
                     return false; });
    }

    // The scene plus whatever windows it opened (menus extend below and right of it).
    auto area = (scene.bounds + screenOrigin).getUnion (TazuGallery::desktopBounds()).getIntersection (juce::Desktop::getInstance().getDisplays().getTotalBounds (true));
    // Taken while the windows are still open; the image is kept in memory and written after they
    // are closed.
    const auto image = TazuGallery::captureDesktop (area);

    // Keeps the windows up for a screen grab of the real X server (import -window root).
    if (const auto hold = juce::SystemStats::getEnvironmentVariable ("TAZU_GALLERY_HOLD_MS", {}).getIntValue(); hold > 0)
        pump (hold);

    // What depends on the scene goes first: the menu targets one of its buttons and the tooltip
    // points at one. The pump at the end lets the closing windows finish, so they do not turn up
    // in the next scene's picture.
    juce::PopupMenu::dismissAllActiveMenus();
    tooltip.reset();
    Tazu::Logging::deleteInstance();
    component.reset();
    pump (100);
    if (sceneWaitFailed)
        return false;

    output.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an older PNG would otherwise stay at the
    // front.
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

// Returns 2, the exit code for wrong arguments. Also called before JUCE is started, which works
// because listing the scenes creates no component.
int usage()
{
    std::cerr << "usage: tazu_ui_gallery <scene|all> <output.png|folder>\nscenes:\n";
    for (const auto& s : scenes())
        std::cerr << "  " << s.name << "  " << s.description << "\n";
    return 2;
}
} // namespace

// Exit codes: 0 when the chosen scenes were all written, 1 when at least one failed, 2 for missing
// arguments or an unknown scene name.
int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();

    // The log window keeps its state in the user's folders: give it a private home.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("tazu-gallery-home", {}, false);
    home.getChildFile (".local/share/Tazu").createDirectory();
    home.getChildFile (".config").createDirectory();
    // The variables are set before JUCE starts, so that folders looked up from here on resolve
    // inside the private home. The final 1 overwrites values that are already set.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DESKTOP_DIR", home.getChildFile ("Desktop").getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce; // X set up as for the program (the window-test library)

    // Declared after the JUCE initialiser and therefore destroyed before JUCE shuts down.
    Tazu::LookAndFeel laf;
    juce::LookAndFeel::setDefaultLookAndFeel (&laf);
    // Drops typefaces cached earlier, so that fonts are looked up through the new look-and-feel.
    juce::Typeface::clearTypefaceCache();

    const juce::String which (argv[1]);
    // An absolute path is taken as it is, a relative one from the current folder.
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
    const juce::Point<int> origin (40, 40);

    int failures = 0, ran = 0;
    for (const auto& scene : scenes())
    {
        if (which != "all" && which != scene.name)
            continue;
        ++ran;
        // With "all" the target is a folder: "all shots" writes shots/controls.png,
        // shots/modal.png and so on. With a single scene it is the PNG itself.
        const auto file = which == "all" ? target.getChildFile (juce::String (scene.name) + ".png") : target;
        // A failed scene is counted and the remaining ones still run.
        if (! runScene (scene, file, origin))
            ++failures;
    }

    // JUCE keeps just a pointer to the default look, so it is withdrawn before laf goes out of
    // scope.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    home.deleteRecursively();
    // No scene had the given name. Checked after the cleanup, so the temporary home is removed in
    // this case too.
    if (ran == 0)
        return usage();
    return failures == 0 ? 0 : 1;
}
