#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The round account picture that opens the account menu (the owner sets onClick).
    Shows "avatar.png" of the application data folder inside a ring, with raised
    contrast under the mouse; only the ring without a picture. Message thread. */
class GUI_Avatar : public juce::Button
{
public:
    static constexpr float ringThickness = 2.0f;
    static constexpr float pictureInset = 5.0f;
    static constexpr float highlightContrast = 30.0f;
    static constexpr const char* pictureFileName = "avatar.png";

    GUI_Avatar();

    /** Reads "avatar.png" of the application data folder again (after each sign-in). */
    void loadPicture();
    /** Reads the picture from a file; a missing or unreadable file leaves no picture. */
    void loadPicture (const juce::File& file);

    juce::Image picture;
    juce::Image pictureHighlighted;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Avatar)
};
