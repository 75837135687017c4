/*
 * Writes text as a quoted GVariant string, and implements a toast backend that displays nothing
 * but records its calls and hands out ids. A handler given to show() stays in the map under its id
 * until hide(), clear() or dismiss() takes it out.
 */
#include "DesktopNotifications.h"

#include "../ToastHandler.h"

namespace Tazu
{
juce::String quoteGVariantString (const juce::String& text)
{
    juce::String out ("'");
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '\\' || c == '\'')
            out << '\\' << juce::String::charToString (c);
        else if (c == '\n')
            out << "\\n";
        else if (c == '\t')
            out << "\\t";
        else if (c < 0x20 || c == 0x7F)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out + "'";
}

bool RecordingToastBackend::initialise (const juce::String& appName, const juce::String& appUserModelId)
{
    ++initialiseCalls;
    lastAppName = appName;
    lastAppUserModelId = appUserModelId;
    initialised = initialiseSucceeds;
    return initialised;
}

juce::int64 RecordingToastBackend::show (const juce::String& title, const juce::String& message, std::shared_ptr<ToastHandler> handler)
{
    // A refused show uses up no id and records nothing.
    if (! showSucceeds)
        return -1;
    const auto id = nextId++;
    shown.push_back ({ id, title, message });
    // The lock covers the handler map alone, not the lists and counters.
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers[id] = std::move (handler);
    return id;
}

void RecordingToastBackend::hide (juce::int64 id)
{
    hidden.push_back (id);
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers.erase (id);
}

void RecordingToastBackend::clear()
{
    ++clearCalls;
    std::lock_guard<std::mutex> guard (handlerLock);
    handlers.clear();
}

void RecordingToastBackend::dismiss (juce::int64 id)
{
    std::shared_ptr<ToastHandler> handler;
    {
        std::lock_guard<std::mutex> guard (handlerLock);
        if (auto found = handlers.find (id); found != handlers.end())
        {
            handler = found->second;
            handlers.erase (found);
        }
    }
    // Called after the lock is released, so the handler may call back into this backend without a
    // deadlock.
    if (handler != nullptr)
        handler->toastDismissed (2);
}
} // namespace Tazu
