#include <AppSettings.h>
#include <MainComponent.h>

#include <gtest/gtest.h>

#include <TestEnvironment.h>

#include <vector>

using TazuTest::pump;

namespace
{
/** Records what reaches the dialog seam, and pumps the message loop. */
class DialogHelpers : public testing::Test
{
protected:
    void SetUp() override
    {
        MainComponent::setDialogHandlerForTesting ([this] (const DialogRequest& r)
                                                   { requests.push_back (r); },
                                                   &settings);
    }

    void TearDown() override { MainComponent::setDialogHandlerForTesting ({}); }

    TazuTest::TempFolder folder;
    Tazu::JsonFile settings { folder / "settings.json" };
    std::vector<DialogRequest> requests;
    juce::Component origin;
};

TEST_F (DialogHelpers, ShowDialogFromReachesTheHandlerOnlyAfterTheCallerReturned)
{
    std::vector<int> answers;
    MainComponent::showDialogFrom (&origin, "Install All?", "Do you want to install all expansions for *{name}*?", "Install required|Install all", [&] (int i)
                                   { answers.push_back (i); },
                                   false,
                                   { { "name", "Welko" } });
    EXPECT_TRUE (requests.empty()); // posted, not run inside the call

    pump();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Install All?");
    EXPECT_EQ (requests[0].message, "Do you want to install all expansions for *Welko*?");
    EXPECT_EQ (requests[0].buttons, juce::StringArray ({ "Install required", "Install all" }));
    EXPECT_TRUE (answers.empty());

    requests[0].answer (1);
    EXPECT_EQ (answers, std::vector<int> { 1 });
}

TEST_F (DialogHelpers, ConfirmDestructiveAsksUnlessTheSettingIsOff)
{
    struct Case
    {
        std::optional<bool> confirmSetting; // absent: not in the file
        std::optional<juce::String> key;
        bool asks;
    };
    const Case cases[] = { { std::nullopt, juce::String ("/confirmDestructive"), true },
                           { true, juce::String ("/confirmDestructive"), true },
                           { false, juce::String ("/confirmDestructive"), false },
                           { false, std::nullopt, true },
                           { false, juce::String(), true } };

    for (const auto& c : cases)
    {
        settings.clear();
        if (c.confirmSetting.has_value())
            AppSettings::write (settings, AppSettings::confirmDestructive, *c.confirmSetting);
        requests.clear();

        std::vector<int> answers;
        MainComponent::confirmDestructiveFrom (
            &origin, "Uninstall", "Really?", " Keep | Uninstall ", [&] (int i)
            { answers.push_back (i); },
            c.key);
        EXPECT_TRUE (answers.empty()) << "a skipped question still answers later, never inside the call";
        pump();

        if (c.asks)
        {
            EXPECT_EQ (requests.size(), 1u);
            EXPECT_TRUE (answers.empty());
        }
        else
        {
            EXPECT_TRUE (requests.empty());
            EXPECT_EQ (answers, std::vector<int> { 1 }); // the confirming (last) button
        }
    }
}

TEST_F (DialogHelpers, ShowErrorFromIsAnErrorWithOk)
{
    MainComponent::showErrorFrom (&origin, "Could not move *folder*");
    pump();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Error");
    EXPECT_EQ (requests[0].message, "Could not move *folder*");
    EXPECT_EQ (requests[0].buttons, juce::StringArray ({ "OK" }));
    requests[0].answer (0); // no action: nothing to call
}

TEST (DialogHelpersWithoutSeam, NothingHappensWithoutAMainComponentAbove)
{
    MainComponent::setDialogHandlerForTesting ({});
    juce::Component parent, child;
    parent.addChildComponent (child);
    const auto desktopComponents = juce::Desktop::getInstance().getNumComponents();

    // Each request would answer at once through a found MainComponent (skip, or the
    // confirmation switched off by default nowhere): nothing may answer without one.
    int answers = 0;
    const auto count = [&] (int)
    { ++answers; };
    MainComponent::showDialogFrom (&child, "T", "M", "A|B", count, true);
    MainComponent::showDialogFrom (nullptr, "T", "M", "A|B", count, true);
    MainComponent::confirmDestructiveFrom (&child, "T", "M", "A|B", count, juce::String ("/confirmDestructive"));
    MainComponent::confirmDestructiveFrom (&child, "T", "M", "A|B", count, std::nullopt);
    MainComponent::showErrorFrom (&child, "M");
    MainComponent::showErrorFrom (nullptr, "M");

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
