#pragma once

// Stand-ins for the content views until the headers land; each is used only while its
// own header is missing, and goes with it.
#include "products/ProductManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Metadata;
class ProgressFormatter;

#if ! __has_include("views/headers/GUI_QueueHeader.h")
class GUI_QueueHeader : public juce::Component
{
public:
    GUI_QueueHeader (ProductManager&, ProgressFormatter&) { setSize (10, 40); }
};
#endif

#if ! __has_include("views/headers/GUI_PluginHeader.h")
class GUI_PluginHeader : public juce::Component
{
public:
    GUI_PluginHeader (Controller&, ProductManager&, Metadata&) { setSize (10, 232); }
    void update (juce::Array<int> ids) { productIds = ids; }
    juce::Array<int> productIds;
};
#endif

#if ! __has_include("views/headers/GUI_ExpansionHeader.h")
class GUI_SearchBox : public juce::Component
{
public:
    std::function<void (juce::String)> onTextChanged;
    juce::String getText() const { return text; }
    juce::String text;
};

class GUI_ExpHeader : public juce::Component
{
public:
    GUI_ExpHeader (ProductManager&, ProgressFormatter&) { setSize (10, 101); }
    std::function<void (int, int)> onFilterChanged;
    juce::Array<int> expansionIds;
    GUI_SearchBox searchBox;
};
#endif
