// The smallest program with the application's modules that opens a document window: what
// the application's start to its window mapped is measured against.

#include <juce_gui_extra/juce_gui_extra.h>

class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare window"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("Bare window", juce::Colours::black, juce::DocumentWindow::allButtons, true);
        window->setContentOwned (new juce::Component(), false);
        window->centreWithSize (1100, 900);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (BareWindowApplication)
