#pragma once

#include <GUI_LoadingScreen.h>
#include <MainComponent.h>
#include <views/common/GUI_Avatar.h>
#include <views/content/GUI_ContentArea.h>
#include <views/settings/GUI_SettingsFrame.h>
#include <views/sidebar/GUI_Sidebar.h>

#include <gtest/gtest.h>

/** The views of a MainComponent as a window test finds them: among its children. */
namespace MainParts
{
/** The children of a type that accept says yes to, in child order. */
template <typename Type>
juce::Array<Type*> childrenOf (juce::Component& parent, std::function<bool (Type&)> accept = {})
{
    juce::Array<Type*> found;
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && (! accept || accept (*typed)))
            found.add (typed);
    return found;
}

/** The one child of a type; a test failure when there is none. */
template <typename Type>
Type& childOf (juce::Component& parent)
{
    auto found = childrenOf<Type> (parent);
    if (found.isEmpty())
    {
        ADD_FAILURE() << "no child of the type " << typeid (Type).name();
        static_assert (std::is_base_of_v<juce::Component, Type>);
    }
    jassert (! found.isEmpty());
    return *found.getFirst();
}

/** The families' content views, in the catalogue's order. */
inline juce::Array<GUI_ContentArea*> contentViews (MainComponent& main)
{
    return childrenOf<GUI_ContentArea> (main, [] (GUI_ContentArea& area)
                                        { return ! area.isQueueMode(); });
}

/** The download queue's view; null before the first catalogue. */
inline GUI_ContentArea* queueView (MainComponent& main)
{
    return childrenOf<GUI_ContentArea> (main, [] (GUI_ContentArea& area)
                                        { return area.isQueueMode(); })
        .getFirst();
}

inline GUI_Avatar& avatar (MainComponent& main) { return childOf<GUI_Avatar> (main); }
inline GUI_Sidebar& sidebar (MainComponent& main) { return childOf<GUI_Sidebar> (main); }
inline GUI_SettingsFrame& settingsFrame (MainComponent& main) { return childOf<GUI_SettingsFrame> (main); }
inline GUI_LoadingScreen& loadingScreen (MainComponent& main) { return childOf<GUI_LoadingScreen> (main); }
} // namespace MainParts
