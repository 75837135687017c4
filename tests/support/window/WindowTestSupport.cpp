/*
 * Runs outside tools, writes pictures, and lets a test wait until the message loop has caught up,
 * either with posted messages or with real pointer moves.
 */
#include "WindowTestSupport.h"

#include "RealInput.h"
#include "TestEnvironment.h"

#include <memory>

namespace TazuTest
{

juce::String runTool (const juce::StringArray& command, int timeoutMs)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output.trim();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream appends to an existing file, so the old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

bool haveXdotool()
{
    return runTool ({ "xdotool", "version" }).isNotEmpty();
}

bool pumpPastPosted (int timeoutMs)
{
    // The flag is shared with the posted lambda because the message may still arrive after a
    // time-out, when this call has returned.
    JUCE_ASSERT_MESSAGE_THREAD
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived]
                                     { *arrived = true; });
    return pumpUntil ([arrived]
                      { return *arrived; },
                      timeoutMs);
}

bool movePointerOnto (juce::Component& component, juce::Point<int> local, int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    struct Seen : juce::MouseListener
    {
        // Entering counts as well as moving, since the pointer's first event on a component can be
        // an enter. Screen positions compare equally whichever nested child reports them.
        void mouseMove (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
        void mouseEnter (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
        juce::Point<int> last { -1, -1 };
    } seen;
    component.addMouseListener (&seen, true);
    const auto target = component.localPointToGlobal (local);
    // A pointer already at the target sends no motion: it goes beside it first.
    for (const auto p : { target + juce::Point<int> (2, 2), target })
        realPointerMove (p);
    // Only the exact target ends the wait: for a target of (100, 100) the first stop at (102, 102)
    // does not.
    const bool arrived = pumpUntil ([&]
                                    { return seen.last == target; },
                                    timeoutMs);
    // The listener lives on this stack frame, so it is removed after a time-out too.
    component.removeMouseListener (&seen);
    return arrived;
}

} // namespace TazuTest
