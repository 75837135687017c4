/*
 * Takes the process from start to end. initialise tries the elevated roles first, then the
 * instance lock, and builds the window only in the process that holds that lock. shutdown takes
 * the pieces down again, and the destructor repeats most of those steps for whatever is still
 * there. A quit asked for by the system or by a signal goes through systemRequestedQuit, where a
 * busy main component may hold it back.
 */
#include "DorvoApplication.h"

#include "AppInfo.h"
#include "AppLog.h"
#include "HttpLibraryWarmUp.h"
#include "MainComponent.h"
#include "MainWindow.h"
#include "diagnostics/MessageThreadStallMonitor.h"

#include <CurlSetup.h>
#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>
#include <Logging.h>

DorvoApplication::DorvoApplication() = default;

DorvoApplication::~DorvoApplication()
{
    // After a normal shutdown these pointers are already empty and instanceLockHeld is false, so
    // repeating the steps does nothing and the lock is not released twice.
    stallMonitor.reset();
    mainWindow.reset();
    vBlankFallback.reset();
    // lookAndFeel is a member and ends with this object, so JUCE must not keep it as the default.
    // A default set by someone else is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    if (instanceLockHeld)
        instanceLock.exit();
}

const juce::String DorvoApplication::getApplicationName()
{
    return AppInfo::name;
}

const juce::String DorvoApplication::getApplicationVersion()
{
    return AppInfo::version;
}

bool DorvoApplication::moreThanOneInstanceAllowed()
{
    // The framework's own check is replaced by the instance lock below.
    return true;
}

void DorvoApplication::initialise (const juce::String& commandLine)
{
    // The elevated roles ("--elevatedfilecopy", "--elevatedsession") run and end here.
    if (runElevatedFileCopy (commandLine) || runElevatedSessionServer (commandLine))
    {
        // quit() only asks the message loop to stop and then comes back, so the return is what
        // keeps the lock and the window from being set up.
        quit();
        return;
    }

    if (! instanceLock.enter (0))
    {
        quit(); // another instance runs: end silently
        return;
    }
    // Set only after enter has succeeded, so a process that ended early never releases a lock it
    // does not hold.
    instanceLockHeld = true;
    runningMutex = std::make_unique<Tazu::NamedMutex> ("Tazu_Dorvo_Mutex");

    // The session ending (SIGTERM, SIGHUP) or Ctrl+C asks to quit like the system does.
    quitSignals = std::make_unique<Tazu::QuitSignals> ([this]
                                                       { systemRequestedQuit(); });

    // curl and OpenSSL set themselves up while the display is first asked about.
    HttpLibraryWarmUp httpLibrary;

    AppLog::installDisplayDescriber();
    stallMonitor = MessageThreadStallMonitor::startIfAsked();

    vBlankFallback = std::make_unique<Tazu::VBlankFallback>();
    // An assignment alone would build the new window before deleting an old one; the reset keeps
    // two from existing together.
    mainWindow.reset();
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + AppInfo::version, lookAndFeel);
    httpLibrary.wait(); // the main content holds its own share now

    for (auto& line : startupLogLines())
        Tazu::Logging::logMessage (line, Tazu::LogLevel::INFO);
}

juce::StringArray DorvoApplication::startupLogLines()
{
    return { AppInfo::nameAndVersion() + " (" + Tazu::getCurlVersion() + ")",
             juce::Time::getCurrentTime().toString (true, false),
             "Computer Name: " + juce::SystemStats::getComputerName(),
             "Uptime: " + juce::RelativeTime::milliseconds ((juce::int64) juce::Time::getMillisecondCounterHiRes()).getDescription ("0") };
}

void DorvoApplication::shutdown()
{
    // The signal callback reaches into mainWindow, so it goes before the window does.
    quitSignals.reset();
    stallMonitor.reset();
    mainWindow.reset();
    vBlankFallback.reset();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    if (instanceLockHeld)
    {
        instanceLock.exit();
        instanceLockHeld = false;
    }
}

// Quits directly when there is no window, when its content is not a MainComponent or when nothing
// is busy. Otherwise it returns without quitting and leaves the decision to the dialog.
void DorvoApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* main = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
            if (main->isBusy())
            {
                main->askUserToQuit();
                return;
            }

    quit();
}
