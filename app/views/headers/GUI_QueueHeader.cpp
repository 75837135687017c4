/*
 * Lays out and paints the queue row and keeps its controls in step with the queue. The constructor
 * subscribes to the formatter; each notification goes through formatterChanged to the helpers in
 * HeaderQueueStatus, which show or hide the bar and the button and request a repaint. paint then
 * builds the status line afresh from the formatter's texts, so no copy of the queue's state is
 * kept here.
 */
#include "views/headers/GUI_QueueHeader.h"

#include "AppIcons.h"
#include "views/headers/HeaderQueueStatus.h"
#include "views/style/GuiPalette.h"

#include "products/ProductManager.h"

GUI_QueueHeader::GUI_QueueHeader (AppBehaviour& behaviourIn, ProductManager& productManagerIn, ProgressFormatter& progressFormatterIn)
    : behaviour (behaviourIn), productManager (productManagerIn), progressFormatter (progressFormatterIn)
{
    progressBar.trackColour = GuiPalette::headerBarTrack;
    progressBar.progress = 0.0;
    cancelButton.backgroundColour = juce::Colours::transparentBlack;
    cancelButton.foregroundColour = GuiPalette::headerCancel;
    cancelButton.icon = AppIcons::get().cancelIcon;
    cancelButton.setSize (cancelSize, cancelSize);

    setTitle ("queue");
    setDescription ("queue");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setSize (initialWidth, height);

    addAndMakeVisible (title);
    // Both controls start hidden and stay so until updateQueueControls finds queued downloads.
    addChildComponent (progressBar);
    addChildComponent (cancelButton);
    cancelButton.onClick = [this]
    { HeaderQueueStatus::stopAllClicked (*this, behaviour, productManager, juce::ModifierKeys::getCurrentModifiers().isShiftDown()); };

    subscription = progressFormatter.subscribe (this, [this]
                                                { formatterChanged(); });
}

GUI_QueueHeader::~GUI_QueueHeader()
{
    // Released while the bar and the button still exist, since the callback reaches them through
    // this.
    subscription.reset();
}

void GUI_QueueHeader::formatterChanged()
{
    HeaderQueueStatus::updateQueueControls (*this, cancelButton, progressBar, productManager, progressFormatter);
}

void GUI_QueueHeader::resized()
{
    title.setBounds (0, 0, titleWidth, height);
    // The bar must be placed before the button, which hangs on its right end. At width 800 the bar
    // spans x 130 to 710 and the 13 pixel button lands at x 693, y 11.
    progressBar.setBounds (barX, barY, getWidth() - barWidthInset, barHeight);
    cancelButton.setTopLeftPosition (progressBar.getRight() - cancelGap - cancelButton.getWidth(),
                                     progressBar.getY() - cancelButton.getHeight() - cancelGap);
}

void GUI_QueueHeader::paint (juce::Graphics& g)
{
    // Same condition as the controls' visibility, so the text and the bar come and go together.
    if (! productManager.hasQueuedDownloads())
        return;
    const juce::Rectangle<float> area ((float) statusX, 0.0f, (float) (getWidth() - statusWidthInset), (float) statusHeight);
    HeaderQueueStatus::drawOnCommonBaseline (g, HeaderQueueStatus::makeStatusLine (*this, progressFormatter, GuiPalette::primaryText.withAlpha (0.6f)), area);
}
