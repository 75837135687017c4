#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Tazu
{

/** The base of every dialog: a panel shown over a parent component inside an overlay
    that shows a blurred, tinted still of the parent and a drop shadow under the panel.
    Keyboard focus moves into the panel when the first modal opens and returns when it
    closes; while shown, Tab cycles within the panel and focus taken by a covered
    component goes back to the panel. Components the parent adds or raises while a modal
    is shown stay below the open overlays. The look and feel draws the panel through
    LookAndFeelMethods. Message thread only. */
class Modal : public juce::Component,
              private juce::ComponentListener,
              private juce::FocusChangeListener
{
public:
    /** Drawing of the panel and its buttons; implemented by the look and feel. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawModalBackground (juce::Graphics& g, Modal& modal, float cornerSize) = 0;
        virtual void drawModalButton (juce::Graphics& g,
                                      juce::Button& button,
                                      bool shouldDrawButtonAsHighlighted,
                                      bool shouldDrawButtonAsDown,
                                      const juce::String& iconSpec) = 0;
    };

    /** The overlay covering the parent; the panel is its only child. */
    class ModalWrapper : public juce::Component
    {
    public:
        explicit ModalWrapper (Modal& owner);

        void updateBackdrop (juce::Component& parent);
        void paint (juce::Graphics&) override;

        juce::Image backdrop;
        juce::Colour backdropTint { juce::Colour (48, 48, 56).withAlpha ((juce::uint8) 0x80) };
        int backdropBlur = 20;
        juce::Point<int> shadowOffset { 0, 10 };
        int shadowRadius = 30;
        juce::Colour shadowColour { juce::Colours::black };
        float cornerSize = 6.0f;
        Modal& owner;
    };

    Modal();
    ~Modal() override;

    virtual void show (juce::Component& parent);
    virtual void hide();
    virtual void focusDefaultComponent();

    void setBackdrop (juce::Colour tint, int blurRadius);

    bool isShown() const noexcept { return parentComponent != nullptr; }
    juce::Component* getParentForModal() const noexcept { return parentComponent; }
    ModalWrapper& getWrapper() noexcept { return wrapper; }
    const ModalWrapper& getWrapper() const noexcept { return wrapper; }

    /** The modals currently shown, in the order they were shown. */
    static const juce::Array<Modal*>& getOpenModals();

    /** Draws a dialog or form button through the look and feel's modal methods
        (nothing when the look and feel is not the toolkit's). */
    static void paintModalButton (juce::Graphics& g,
                                  juce::Button& button,
                                  bool shouldDrawButtonAsHighlighted,
                                  bool shouldDrawButtonAsDown,
                                  const juce::String& iconSpec);

    /** The footer row for a number of buttons of a height in an area. */
    static juce::Rectangle<int> footerRowFor (juce::Rectangle<int> area, int numButtons, int buttonHeight);

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    juce::Colour backgroundColour { 0xff202730 };
    juce::Colour outlineColour { 0x0dffffff };
    juce::Colour headerColour { 0xff29333f };
    std::vector<juce::Button*> footerButtons;
    juce::BorderSize<int> margins { 160, 60, 60, 60 };
    int footerInset = -1;

protected:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** Centres the panel in the overlay. */
    void centreInWrapper();

private:
    void componentChildrenChanged (juce::Component& component) override;
    void globalFocusChanged (juce::Component* focusedComponent) override;
    /** The last shown of the open modals over the same parent. */
    bool isTopmostOverParent() const;

    ModalWrapper wrapper;
    juce::Component* parentComponent = nullptr;
    juce::WeakReference<juce::Component> previousFocus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modal)
};

} // namespace Tazu
