#include <MainBehaviour.h>
#include <MainComponent.h>

#include <gtest/gtest.h>

#include <TestEnvironment.h>

namespace
{
/** Opening and answering with a MainComponent above the origin is MainDialogsTest's. */
TEST (DialogHelpersWithoutMainComponent, NothingHappensWithoutAMainComponentAbove)
{
    MainBehaviour behaviour;
    juce::Component parent, child;
    parent.addChildComponent (child);
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    // Each request would answer at once through a found MainComponent (skip, or the
    // confirmation switched off by default nowhere): nothing may answer without one.
    int answers = 0;
    const auto count = [&] (int)
    { ++answers; };
    const auto request = [&] (juce::Component* origin, bool skip, std::optional<juce::String> key, const juce::String& title)
    {
        DialogRequest r;
        r.origin = origin;
        r.title = title;
        r.message = "M";
        r.buttons = title == "Error" ? "OK" : "A|B";
        r.onResult = count;
        r.skip = skip;
        r.settingKey = std::move (key);
        behaviour.showDialog (std::move (r));
    };
    request (&child, true, std::nullopt, "T");
    request (nullptr, true, std::nullopt, "T");
    request (&child, false, juce::String ("/confirmDestructive"), "T");
    request (&child, false, std::nullopt, "T");
    behaviour.showError (child, "M");
    request (nullptr, false, std::nullopt, "Error");
    behaviour.showOwned (child, std::make_unique<Tazu::ModalDialog>(), count);

    // Whatever the calls posted runs before this marker.
    bool markerRan = false;
    juce::MessageManager::callAsync ([&]
                                     { markerRan = true; });
    ASSERT_TRUE (TazuTest::pumpUntil ([&]
                                      { return markerRan; },
                                      5000));
    EXPECT_EQ (answers, 0);
    EXPECT_EQ (parent.getNumChildComponents(), 1) << "a dialog was added";
    EXPECT_EQ (child.getNumChildComponents(), 0) << "a dialog was added";
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopComponents) << "a window was opened";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (MainComponent::findFrom (&child), nullptr);
    EXPECT_EQ (MainComponent::findFrom (nullptr), nullptr);
}
} // namespace
