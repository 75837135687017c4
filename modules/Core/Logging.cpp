/*
 * Keeps one process-wide log: each line is stored in memory, appended to a file when a folder is
 * set, and sent to the debug output, while an open window is refreshed later on the message
 * thread. Logging calls hold the instance lock first and then the object's own lock; code that
 * takes both must keep this order to avoid a deadlock. The same data also yields a text report
 * made of system details, the files of earlier runs and the lines in memory.
 */
#include "Logging.h"

#include "Utf8Text.h"
#include "platform/AdminCheck.h"
#include "platform/FileCreationTime.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace Tazu
{

namespace
{
    // Guards the instance pointer; held for a whole logMessage so that a concurrent
    // deleteInstance never frees the object under a logging thread.
    juce::CriticalSection& instanceLock()
    {
        // Created on first use, so logging also works while other static objects are still being
        // constructed.
        static juce::CriticalSection lock;
        return lock;
    }

    // Atomic because getInstanceWithoutCreating reads it without the lock. A pointer obtained
    // there is not protected against deleteInstance.
    std::atomic<Logging*> instance { nullptr };
    bool creatingInstance = false;

    juce::CriticalSection& describerLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }

    Logging::DisplayDescriber& displayDescriber()
    {
        static Logging::DisplayDescriber describer;
        return describer;
    }

    const char* tagOf (LogLevel level)
    {
        switch (level)
        {
            case LogLevel::DLOG:
                return "DLOG";
            case LogLevel::LOG:
                // Padded to four characters so that the texts line up.
                return "LOG ";
            case LogLevel::INFO:
                return "INFO";
            case LogLevel::WARN:
                return "WARN";
            case LogLevel::ERR:
                return "ERR ";
        }
        return "LOG ";
    }

    LogLevel levelFromInt (int level)
    {
        // Keeps any number within the known levels: -1 becomes 0 and 9 becomes 4.
        return (LogLevel) juce::jlimit (0, 4, level);
    }

    juce::String rule()
    {
        return juce::String::repeatedString ("-", 78) + "\r\n\r\n";
    }

    juce::String label (const char* name)
    {
        // Eleven columns, the same width as the literal "Display:   " in getSupportInfo.
        return juce::String (name).paddedRight (' ', 11);
    }
} // namespace

//==============================================================================
Logging::Logging() = default;

Logging::~Logging()
{
    {
        const juce::ScopedLock sl (instanceLock());
        auto* self = this;
        // Clears the pointer only if it still names this object. deleteInstance has already
        // emptied it, whereas a direct delete has not.
        instance.compare_exchange_strong (self, nullptr);
    }

    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);

    // Done before the window and the entries go, so that no queued refresh runs on an object being
    // destroyed.
    cancelPendingUpdate();
    window.reset();

    const juce::ScopedLock sl (lock);
    logStream.reset();
    entries.clear();
}

Logging* Logging::getInstance()
{
    // The lock is re-entrant, so logMessage can call this while holding it.
    const juce::ScopedLock sl (instanceLock());

    if (auto* existing = instance.load())
        return existing;

    // True only when the constructor itself asks for the instance on this thread; null then stops
    // an endless recursion.
    if (creatingInstance)
        return nullptr;

    const juce::ScopedValueSetter<bool> inside (creatingInstance, true);
    auto* created = new Logging();
    instance.store (created);
    return created;
}

Logging* Logging::getInstanceWithoutCreating()
{
    return instance.load();
}

void Logging::deleteInstance()
{
    // Waits until a running logMessage has finished; without an instance, the delete does nothing.
    const juce::ScopedLock sl (instanceLock());
    delete instance.exchange (nullptr);
}

void Logging::logMessage (const juce::String& text, LogLevel level)
{
    const juce::ScopedLock sl (instanceLock());

    if (auto* log = getInstance())
        log->addLine (text, levelFromInt ((int) level));
}

void Logging::logMessage (const juce::String& text, int level)
{
    logMessage (text, levelFromInt (level));
}

void Logging::logMessage (const juce::String& message)
{
    logMessage (message, LogLevel::INFO);
}

void Logging::addLine (const juce::String& text, LogLevel level)
{
    const juce::ScopedLock sl (lock);

    LogEntry entry;
    entry.time = juce::Time::currentTimeMillis() / 1000;
    entry.text = text;
    entry.level = level;
    entries.add (entry);

    // Several lines logged before the message thread gets to it lead to a single refresh.
    triggerAsyncUpdate();

    const auto line = formatEntry (entry);

    if (logStream != nullptr && logStream->openedOk())
    {
        logStream->writeText (line + "\r\n", false, false, nullptr);
    }

    juce::Logger::outputDebugString (line);
}

//==============================================================================
juce::String Logging::formatEntry (const LogEntry& entry)
{
    // Local wall-clock time of the whole second; JUCE picks the system's local-time call.
    const auto clock = juce::Time ((juce::int64) entry.time * 1000).formatted ("%H:%M:%S");
    // An entry reads like "09:05:03: WARN - text".
    return clock + ": " + tagOf (entry.level) + " - " + entry.text;
}

juce::Array<LogEntry> Logging::getEntries() const
{
    const juce::ScopedLock sl (lock);
    // Returns a copy, so the caller can go through it while other threads keep logging.
    return entries;
}

juce::Array<LogEntry> Logging::getEntriesFrom (int first) const
{
    const juce::ScopedLock sl (lock);
    juce::Array<LogEntry> result;
    // Lets a reader fetch only what is new: with 10 entries, 7 gives the last three, 10 or more
    // gives none, and a negative index gives all.
    if (first < 0)
        first = 0;
    if (first < entries.size())
        result.addArray (entries, first, entries.size() - first);
    return result;
}

//==============================================================================
juce::Array<juce::File> Logging::filesByCreationTime (const juce::File& folder, bool recursive)
{
    auto files = folder.findChildFiles (juce::File::findFiles, recursive, "*", juce::File::FollowSymlinks::noCycles);

    struct Dated
    {
        juce::int64 created;
        juce::File file;
    };
    std::vector<Dated> dated;
    dated.reserve ((size_t) files.size());
    // Reads each time once, before sorting, so that the comparisons need no file access and stay
    // consistent with each other.
    for (auto& f : files)
        dated.push_back ({ getFileCreationTimeNs (f), f });

    std::stable_sort (dated.begin(), dated.end(), [] (const Dated& a, const Dated& b)
                      {
        // Equal times are ordered by path, which makes the result the same on every call.
        if (a.created != b.created)
            return a.created < b.created;
        return a.file.getFullPathName() < b.file.getFullPathName(); });

    juce::Array<juce::File> sorted;
    for (auto& d : dated)
        sorted.add (d.file);
    return sorted;
}

void Logging::setLogFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (lock);

    if (folder == juce::File())
    {
        logStream.reset();
        logFile = juce::File();
        logFolder = juce::File();
        return;
    }

    // The lines name the account and the machine: only this user may read them.
    PrivateFiles::createFolder (folder);

    // Counts every file in the folder and its subfolders, whatever its name, so the folder must
    // hold nothing but logs. At most three stay, and the new one makes four: of six files, the
    // three oldest go.
    auto existing = filesByCreationTime (folder, true);
    while (existing.size() >= 4)
    {
        existing.getReference (0).deleteFile();
        // Removed from the list even if the deletion failed, so the loop always ends.
        existing.remove (0);
    }

    for (const auto& file : existing)
        PrivateFiles::tighten (file);

    // The form without separators has no colons, which Windows forbids in file names.
    logFile = folder.getChildFile (juce::Time::getCurrentTime().toISO8601 (false) + ".txt");
    PrivateFiles::createFile (logFile);
    // Unbuffered: each line is one write to the system, so it is in the file when the
    // process crashes, without a flush to the disk (which can take 100 ms on a busy disk,
    // on whichever thread logs).
    logStream = std::make_unique<juce::FileOutputStream> (logFile, 0);

    // A file of the same name (a second start within the same millisecond) is replaced; a
    // new, empty one needs no truncation (which flushes to the disk).
    if (logStream->openedOk() && logStream->getPosition() > 0)
    {
        logStream->setPosition (0);
        logStream->truncate();
    }

    logFolder = folder;
}

juce::File Logging::getLogFolder() const
{
    const juce::ScopedLock sl (lock);
    return logFolder;
}

juce::File Logging::getLogFile() const
{
    const juce::ScopedLock sl (lock);
    return logStream != nullptr ? logFile : juce::File();
}

//==============================================================================
void Logging::setDisplayDescriber (DisplayDescriber describer)
{
    const juce::ScopedLock sl (describerLock());
    displayDescriber() = std::move (describer);
}

juce::String Logging::getSupportInfo() const
{
    juce::String text;
    auto line = [&text] (const char* name, const juce::String& value)
    { text << label (name) << value << "\r\n"; };

    if (creator.isNotEmpty())
        line ("Creator:", creator);

    line ("Location:", juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    line ("Timestamp:", juce::Time::getCurrentTime().toString (true, true, true, true));
    text << "\r\n";
    line ("Computer:", juce::SystemStats::getComputerName());
    line ("OS:", juce::SystemStats::getOperatingSystemName());
    line ("Device:", (juce::SystemStats::getDeviceManufacturer() + " " + juce::SystemStats::getDeviceDescription()).trim());
    line ("Admin:", isProcessAdministrator() ? "Yes" : "No");
    text << "\r\n";
    line ("CPU:", juce::SystemStats::getCpuVendor() + " " + juce::SystemStats::getCpuModel() + " " + juce::String (juce::SystemStats::getCpuSpeedInMegahertz()) + " MHz");
    line ("Cores:", juce::String (juce::SystemStats::getNumPhysicalCpus()) + " / " + juce::String (juce::SystemStats::getNumCpus()));
    line ("Memory:", juce::String (juce::roundToInt (juce::SystemStats::getMemorySizeInMegabytes() / 1024.0)) + " GB");

    std::vector<DisplayInfo> displays;
    {
        // Held during the call, so the describer cannot be replaced while it runs.
        const juce::ScopedLock sl (describerLock());
        if (displayDescriber())
            displays = displayDescriber()();
    }
    for (auto& d : displays)
        text << juce::String::formatted ("Display:   %d x %d @ %d%%", d.width, d.height, d.scalePercent) << "\r\n";

    text << rule();
    return text;
}

juce::String Logging::getPreviousLogText() const
{
    const auto folder = getLogFolder();
    if (folder == juce::File())
        return {};

    auto files = filesByCreationTime (folder, false);
    juce::String text;
    // Leaves out the newest file, taken to be the current one, because getLogText adds its lines
    // from memory. An empty folder gives no rounds.
    for (int i = 0; i < files.size() - 1; ++i)
        text << Utf8Text::loadFile (files.getReference (i)) << rule();
    return text;
}

juce::String Logging::getLogText() const
{
    auto text = getSupportInfo();

    bool fileOpen;
    {
        // The lock covers only this test, so other threads can log while the old files are read.
        const juce::ScopedLock sl (lock);
        fileOpen = logStream != nullptr;
    }
    if (fileOpen)
        text << getPreviousLogText();

    for (auto& entry : getEntries())
        text << formatEntry (entry) << "\r\n";
    return text;
}

//==============================================================================
Logging::Window* Logging::getWindow (const WindowFactory& makeWindow)
{
    // The window is created on the first call that brings a factory; later calls return the same
    // one, which stays owned by this object. With an empty factory and no window the result is
    // null.
    JUCE_ASSERT_MESSAGE_THREAD

    if (window == nullptr && makeWindow)
        window = makeWindow (*this);
    return window.get();
}

void Logging::handleAsyncUpdate()
{
    if (window != nullptr)
        window->refresh();
}

} // namespace Tazu
