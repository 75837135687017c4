/*
 * Stores the family, the queue flag and the filter and sort values for its owner to read back, and
 * shows no content of its own.
 */
#pragma once

#include "products/ProductManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ProgressFormatter;
class Controller;
class Metadata;

/** Stand-in until the content area lands: names its family. */
class GUI_ContentArea : public juce::Component
{
public:
    /* Just the family is kept; the four references are accepted and not used. */
    GUI_ContentArea (ProductManager&, ProgressFormatter&, Controller&, Metadata&, const juce::String& familyIn) : family (familyIn)
    {
        setTitle ("content");
        setDescription ("content");
        setFocusContainerType (FocusContainerType::focusContainer);
    }

    /* Sets the flag without any rebuild or repaint. */
    void setQueueMode (bool shouldBeQueue) { queueMode = shouldBeQueue; }
    void rebuild() {}

    const juce::String& getFamily() const noexcept { return family; }
    bool isQueueMode() const noexcept { return queueMode; }

    /* Plain fields: writing to them triggers nothing here. */
    int filter = 0;
    int sort = 1;

private:
    juce::String family;
    bool queueMode = false;
};
