/*
 * Supplies simple versions of the formatter, controller, widgets and dialog that the headers build
 * on. Each block tests for the real header at compile time and defines its classes just when that
 * header is not found, so the blocks can drop out one by one. The controller passes commands to
 * the product manager, the widgets paint from public fields, and the dialog hands its question to
 * a replaceable handler.
 */
#pragma once

// Stand-ins for the headers' neighbours until their own classes land on main; each part
// is used only while the real header is missing, and goes when it lands.

#include <LookAndFeel.h>
#include <Metadata.h>
#include <ProductManager.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <unordered_map>

#if __has_include("views/progress/ProgressFormatter.h")
#include "views/progress/ProgressFormatter.h"
#elif __has_include("views/placeholders/Issue17Standins.h")
#include "views/placeholders/Issue17Standins.h"
#else
// Holds values only: nothing in this class computes the texts or the progress, or calls the
// listeners.
class ProgressFormatter
{
public:
    explicit ProgressFormatter (ProductManager& manager) : productManager (manager) {}

    ProductManager& productManager;
    double smoothedRemaining = 0.0;
    juce::String downloadedText, totalText, percentText, remainingText, speedText;
    double progress = 0.0;
    int lastQueueSize = 0;
    // Keyed by address, so an owner has at most one callback.
    std::map<void*, std::function<void()>> listeners;
};
#endif

#if __has_include("controller/Controller.h")
#include "controller/Controller.h"
#else
// A declaration is enough, as the controller only stores a reference to it.
class MainComponent;

class Controller
{
public:
    Controller (MainComponent& mainIn, ProductManager& managerIn) : mainComponent (mainIn), productManager (managerIn) {}

    void download (int id) { productManager.queueDownload (id, false); }
    void deleteProduct (int id) { productManager.deleteProduct (id); }
    void deepVerify (int id) { productManager.verifyProduct (id, true, true); }
    void versionHistory (int) {}

    // Both are references, so the two objects must outlive the controller.
    MainComponent& mainComponent;
    ProductManager& productManager;
};
#endif

#if __has_include("views/common/GUI_Button.h")
#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#else
// Shows the icon if one is set and the button text otherwise. The colours and the icon are plain
// fields, so a change made after the first paint needs a repaint() call.
class GUI_Button : public juce::Button
{
public:
    explicit GUI_Button (const juce::String& name = {}) : juce::Button (name) {}
    juce::Colour backgroundColour { 0x26000000u };
    juce::Colour foregroundColour { 0xff94aac2u };
    juce::Path icon;

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        auto b = getLocalBounds().toFloat();
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (b, 4.0f);
        // A second coat marks hover and press by making a translucent background denser: the
        // default alpha of about 15 percent becomes about 28. An opaque or fully transparent
        // background looks the same either way.
        if (over || down)
            g.fillRoundedRectangle (b, 4.0f);
        g.setColour (foregroundColour);
        if (! icon.isEmpty())
        {
            // The icon is at most 20 pixels and shrinks with the button: a 38 by 38 button gives
            // 20, a 13 by 13 one gives 13.
            const auto s = juce::jmin (20.0f, b.getWidth(), b.getHeight());
            g.fillPath (icon, icon.getTransformToScaleToFit (b.withSizeKeepingCentre (s, s), true));
        }
        else
        {
            g.setFont (juce::Font (15.0f));
            g.drawText (getButtonText(), b, juce::Justification::centred, false);
        }
    }
};

// Replaces the label's painting, so a font or text colour set on the label has no effect; the text
// still comes from getText().
class GUI_HeaderText : public juce::Label
{
public:
    GUI_HeaderText (const juce::String& name = {}, const juce::String& text = {}) : juce::Label (name, text) {}
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (0xff94aac2u));
        g.setFont (juce::Font (40.0f));
        // The last argument shortens text that is too wide with an ellipsis.
        g.drawText (getText(), getLocalBounds(), juce::Justification::centredLeft, true);
    }
};

class GUI_ProgressBar : public juce::Component
{
public:
    juce::Colour trackColour { 0x33242a3au };
    double progress = 0.0;
    void paint (juce::Graphics& g) override
    {
        auto b = getLocalBounds().toFloat();
        // progress is a fraction of the width: 0.25 on a 200 pixel bar fills 50.
        const auto w = (float) progress * b.getWidth();
        g.setColour (trackColour);
        g.fillRoundedRectangle (b, b.getHeight() / 2);
        g.setColour (juce::Colour (0xff00e789u));
        // A negative progress gives an empty bar, not a negative width.
        g.fillRoundedRectangle (b.withWidth (juce::jmax (0.0f, w)), b.getHeight() / 2);
    }
};
#endif

#if ! __has_include("MainComponent.h")
/** Records what would go to the application's dialog; a test sets the handler to answer. */
struct Issue19DialogStandin
{
    struct Request
    {
        juce::String title, message, buttons, settingKey;
        std::function<void (int)> onResult;
    };

    // One handler for the whole program; it stays set until it is replaced, also from one test to
    // the next.
    static inline std::function<void (const Request&)> handler;

    static void confirmDestructiveFrom (juce::Component*, const juce::String& title, const juce::String& message, const juce::String& buttons, std::function<void (int)> onResult, const juce::String& settingKey, const std::unordered_map<juce::String, juce::String>&)
    {
        // The values follow the order of Request's fields, where settingKey comes before onResult,
        // unlike in the parameter list. With no handler set the request is dropped and onResult is
        // not called.
        if (handler)
            handler ({ title, message, buttons, settingKey, std::move (onResult) });
    }
};
#endif
