#pragma once

#include "views/style/GUI_LookAndFeel.h"

#include <platform/InstanceLock.h>
#include <platform/NamedMutex.h>
#include <platform/QuitSignals.h>

#include <VBlankFallback.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MessageThreadStallMonitor;

/** The application object: the elevated roles, the single-instance lock, the named
    mutex, the main window and the start-up lines of the log. Message thread. */
class DorvoApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    DorvoApplication();
    ~DorvoApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

    /** The four lines written once the main window is open. */
    static juce::StringArray startupLogLines();

private:
    GUI_LookAndFeel lookAndFeel; // the default look and feel while the application runs
    std::unique_ptr<MainWindow> mainWindow;
    Tazu::InstanceLock instanceLock { "Tazu_Dorvo" };
    bool instanceLockHeld = false;
    std::unique_ptr<Tazu::NamedMutex> runningMutex;
    std::unique_ptr<Tazu::QuitSignals> quitSignals;
    std::unique_ptr<MessageThreadStallMonitor> stallMonitor; // only when the environment asks
    std::unique_ptr<Tazu::VBlankFallback> vBlankFallback; // windows draw where no refresh is reported

    JUCE_DECLARE_NON_COPYABLE (DorvoApplication)
};
