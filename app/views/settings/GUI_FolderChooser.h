#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** Asks the user for one folder with JUCE's native chooser (open mode, folders
    selectable, no patterns), kept as a member until its answer arrives. The answer, an
    empty juce::File when the user cancelled, arrives on the message thread and only while
    the chooser exists. Tests replace the chooser for every instance and answer the
    requests themselves; a test build started with "TAZU_TEST_FOLDER_CHOICE" in its
    environment answers every chooser with that folder. Message thread only. */
class GUI_FolderChooser
{
public:
    /** One question as a test sees it. answer() runs the owner's callback (when the
        chooser still exists); an empty file is a cancel. */
    struct Request
    {
        juce::String title;
        juce::File initialFolder;
        int flags = 0;
        std::function<void (const juce::File&)> answer;
    };

    using Handler = std::function<void (const Request&)>;

    GUI_FolderChooser();
    ~GUI_FolderChooser();

    /** Opens the chooser; a second call while one is open replaces it. */
    void launch (const juce::String& title, const juce::File& initialFolder, std::function<void (const juce::File&)> onChosen);

    /** The chooser's flags: open mode with folders selectable. */
    static int chooserFlags();

    /** While set, every launch goes to handler instead of a chooser window (posted, as
        the window would answer later). An empty handler restores the chooser. */
    static void setHandlerForTesting (Handler handler);

private:
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (GUI_FolderChooser)
};
