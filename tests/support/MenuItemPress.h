#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace TazuTest
{
/** Presses the item of the open pop-up menu whose text is text, as assistive technology
    does; false when no menu is open or it has no such item that can be pressed.
    Message thread. */
inline bool pressMenuItem (const juce::String& text)
{
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr)
        return false;
    std::function<juce::AccessibilityHandler*(juce::Component&)> find = [&] (juce::Component& parent) -> juce::AccessibilityHandler*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return handler;
            if (auto* below = find (*child))
                return below;
        }
        return nullptr;
    };
    auto* item = find (*menu);
    return item != nullptr && item->getActions().invoke (juce::AccessibilityActionType::press);
}
} // namespace TazuTest
