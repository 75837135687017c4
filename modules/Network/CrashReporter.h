#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace Tazu
{

class CurlInputStream;

/** Writes a dump when the process crashes and, on a later run, uploads the dumps written
    since the last successful upload, one zipped dump per request.
    setup(), startUpload() and the destructor run on the message thread; the upload runs on
    the reporter's own thread; the callback is posted to the message thread. */
class CrashReporter : public juce::Thread, private juce::Timer
{
public:
    using Callback = std::function<void (bool success, juce::Time newest)>;

    CrashReporter();
    ~CrashReporter() override;

    void setup (const juce::String& product, const juce::String& prefix, const juce::String& version, const juce::File& dumpFolder, int userId, const juce::String& uploadUrl);

    void startUpload (int delayMs, juce::Time lastUpload, Callback callback);

    /** The file a crash from now on writes (empty before setup). */
    juce::File getPreparedDumpFile() const { return preparedDump; }

private:
    void timerCallback() override;
    void run() override;
    juce::Array<juce::File> collectDumps();
    bool uploadDump (const juce::File& dump);

    Callback callback;
    juce::Time lastUpload, newest;
    juce::String product, prefix, version, uploadUrl;
    int userId = 0;
    juce::Array<juce::File> dumpFolders;
    juce::File preparedDump;

    juce::CriticalSection lock;
    CurlInputStream* runningUpload = nullptr;

    JUCE_DECLARE_NON_COPYABLE (CrashReporter)
};

} // namespace Tazu
