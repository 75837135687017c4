#pragma once

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/progress/ProgressFormatter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AppBehaviour;

/** The first row of the download-queue view: the title "Queue" and, while downloads are
    queued, the status line, the overall progress bar and the stop-all button.
    Message thread only. */
class GUI_QueueHeader : public juce::Component
{
public:
    static constexpr int initialWidth = 10;
    static constexpr int height = 40;
    static constexpr int titleWidth = 471;
    static constexpr int barX = 130, barY = 28, barHeight = 4, barWidthInset = 220;
    static constexpr int cancelSize = 13, cancelGap = 4;
    static constexpr int statusX = 132, statusHeight = 26, statusWidthInset = 224;

    GUI_QueueHeader (AppBehaviour& behaviour, ProductManager& productManager, ProgressFormatter& progressFormatter);
    ~GUI_QueueHeader() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void formatterChanged();

    AppBehaviour& behaviour;
    ProductManager& productManager;
    ProgressFormatter& progressFormatter;
    GUI_HeaderText title { "Queue", "Queue" };
    GUI_ProgressBar progressBar;
    GUI_Button cancelButton { "Cancel" };
    ProgressFormatter::Subscription subscription;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_QueueHeader)
};
