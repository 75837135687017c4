#pragma once

#include "Modal.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace Tazu
{

/** The dialog of every confirmation, question, error and progress notice: a title, a
    message whose parts between asterisks are highlighted, extra components stacked
    under it and up to four footer buttons whose index reaches onResult. It sizes itself
    from its content and the parent. Message thread only. */
class ModalDialog : public Modal
{
public:
    static constexpr juce::uint32 messageColour = 0xfff5f5f5;
    static constexpr juce::uint32 highlightColour = 0xff1ab188;

    /** A footer button drawn by the look and feel's drawModalButton. */
    class DialogButton : public juce::Button
    {
    public:
        DialogButton() : juce::Button ({}) {}
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
        juce::String iconSpec;
    };

    ModalDialog();
    ModalDialog (const juce::String& title, const juce::String& message, const juce::StringArray& buttons);
    ~ModalDialog() override;

    void setup (const juce::String& title,
                const juce::String& message,
                const juce::StringArray& buttons,
                std::function<void (int)> onResult);

    /** Shows the dialog for one answer: it hides itself, then reports the button. */
    void show (juce::Component& parent, std::function<void (int)> onResult);

    /** Shows the dialog; the stored callback gets every press until hide(). */
    void show (juce::Component& parent) override;
    void hide() override;

    void setButtonHeight (int height);

    void addComponent (juce::Component* component, bool ownedByCaller);
    juce::ComboBox* addComboBox (const juce::String& name, const juce::StringArray& items, int width, int height);
    juce::ComboBox* findComboBox (const juce::String& name) const;
    juce::Component* addSpacer (int height);
    void removeComponent (juce::Component* component);
    void clearComponents();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    const juce::StringArray& getButtonNames() const noexcept { return buttonNames; }
    DialogButton& getButton (int index) { return buttons[(size_t) index]; }
    int getButtonHeight() const noexcept { return buttonHeight; }
    const juce::TextLayout& getMessageLayout() const noexcept { return messageLayout; }
    juce::Font getMessageFont();
    juce::Font getTitleFont();

    /** The message split at every "*" outside double quotes; odd pieces are highlighted. */
    static juce::StringArray splitHighlights (const juce::String& message);

    std::function<void()> onLayout;

protected:
    virtual void layout();
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

private:
    void reportButton (int index);
    int buttonRowHeight() const { return buttonNames.isEmpty() ? 0 : buttonHeight; }

    juce::String title, message;
    juce::StringArray buttonNames;
    std::function<void (int)> onResult;
    std::array<DialogButton, 4> buttons;
    int buttonHeight = 29;
    juce::TextLayout messageLayout;
    std::vector<std::pair<juce::Component*, bool>> components;
    juce::Component* showingOver = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalDialog)
};

} // namespace Tazu
