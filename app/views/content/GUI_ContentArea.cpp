#include "GUI_ContentArea.h"

#include "ContentLayout.h"
#include "ContentOrdering.h"
#include "GUI_ProductCard.h"

GUI_ContentArea::GUI_ContentArea (ProductManager& productManagerIn, ProgressFormatter& progressFormatterIn, Controller& controllerIn, Metadata& metadataIn, const juce::String& familyIn)
    : productManager (productManagerIn),
      progressFormatter (progressFormatterIn),
      controller (controllerIn),
      metadata (metadataIn),
      family (familyIn),
      iconLoader (productManagerIn, metadataIn)
{
    setTitle ("content");
    setDescription ("content");
    setFocusContainerType (FocusContainerType::focusContainer);
    grid.setModel (this);
    addAndMakeVisible (grid);
    productManager.addListener (this);
}

GUI_ContentArea::~GUI_ContentArea()
{
    iconLoader.removeAllJobs();
    productManager.removeListener (this);
}

void GUI_ContentArea::setQueueMode (bool shouldBeQueue) { queueMode = shouldBeQueue; }
void GUI_ContentArea::rebuild() {}
int GUI_ContentArea::getUsableWidth() const { return getWidth(); }
void GUI_ContentArea::paint (juce::Graphics&) {}
void GUI_ContentArea::resized() { grid.setBounds (getLocalBounds()); }
int GUI_ContentArea::getNumItems() { return ContentLayout::numItems (queueMode, pluginIds.size(), expansionIds.size(), hasExpansions); }
juce::Component* GUI_ContentArea::refreshComponentForItem (int, bool, juce::Component* existing)
{
    delete existing;
    return nullptr;
}
void GUI_ContentArea::gridWasScrolled() {}
bool GUI_ContentArea::layoutItems() { return true; }
std::optional<juce::Point<int>> GUI_ContentArea::getContentSize() { return juce::Point<int>(); }
void GUI_ContentArea::productStateChanged (int) {}
void GUI_ContentArea::queueSizeChanged (int) {}
juce::String GUI_ContentArea::getSearchText() const { return {}; }
void GUI_ContentArea::sortExpansions() {}
void GUI_ContentArea::pinStickyHeader() {}
