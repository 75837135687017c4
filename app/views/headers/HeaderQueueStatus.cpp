#include "views/headers/HeaderQueueStatus.h"

#include "views/headers/HeaderColours.h"
#include "views/headers/HeaderDependencies.h"

#include <LookAndFeel.h>
#include <ProductManager.h>

#if __has_include("MainComponent.h")
#include "MainComponent.h"
using HeaderDialogs = MainComponent;
#else
using HeaderDialogs = Issue19DialogStandin;
#endif

namespace HeaderQueueStatus
{
juce::Font fontFor (juce::Component& component, int weight, float height)
{
    if (auto* lookAndFeel = dynamic_cast<Tazu::LookAndFeel*> (&component.getLookAndFeel()))
        return lookAndFeel->getFont (weight, height);
    return juce::Font (height);
}

juce::AttributedString makeStatusLine (juce::Component& header, const ProgressFormatter& formatter, juce::Colour detailColour)
{
    juce::AttributedString text;
    text.setJustification (juce::Justification::bottomLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    const auto small = fontFor (header, 400, 10.0f);
    text.append ("Downloading  ", fontFor (header, 500, 14.0f), HeaderColours::text);
    text.append (formatter.downloadedText, small, HeaderColours::text);
    text.append (" - " + formatter.totalText + " // ", small, detailColour);
    text.append (formatter.remainingText, small, detailColour);
    text.append (" // " + formatter.speedText, small, detailColour);
    return text;
}

void stopAllClicked (juce::Component& origin, ProductManager& productManager, bool shiftDown)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (shiftDown)
    {
        if (productManager.isQueuePaused())
            productManager.resumeQueue();
        else
            productManager.pauseQueue();
        return;
    }

    productManager.pauseQueue();
    // The answer may come after the header has gone; the manager is what it acts on.
    juce::WeakReference<ProductManager> manager (&productManager);
    HeaderDialogs::confirmDestructiveFrom (&origin, "Cancel", "Stop all downloads?", " Continue | Stop ", [manager] (int button)
                                           {
                                               if (manager == nullptr)
                                                   return;
                                               manager->resumeQueue();
                                               if (button == 1)
                                                   manager->cancelAll (true); },
                                           "/confirmDestructive",
                                           {});
}
} // namespace HeaderQueueStatus
