/*
 * Checks the parts of a dialog request that need no window: splitting the button text, filling
 * placeholders, deciding whether to skip the question and passing the answer on. The first two run
 * from tables, where a new case is one more row. The skip decision is tested against a real
 * settings file in a temporary folder.
 */
#include <AppSettings.h>
#include <DialogRequest.h>

#include <gtest/gtest.h>

#include <TestEnvironment.h>

namespace
{
// Names the cases by position, such as "case2". A row put in the middle renames those after it.
auto byIndex = [] (const auto& info)
{ return "case" + std::to_string (info.index); };

struct SplitCase
{
    const char* buttons;
    std::vector<juce::String> labels;
};

class DialogButtonSplit : public testing::TestWithParam<SplitCase>
{
};

// The sizes are compared first and end the test if they differ, so the loop cannot read past the
// expected labels.
TEST_P (DialogButtonSplit, GivesTrimmedLabelsInOrder)
{
    const auto labels = DialogRequest::splitButtons (GetParam().buttons);
    ASSERT_EQ (labels.size(), (int) GetParam().labels.size()) << GetParam().buttons;
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ (labels[i], GetParam().labels[(size_t) i]);
}

// Empty labels between or beside separators are kept, so "A||B" has three and the index of a
// button stays its position in the text. Quotes do not protect a separator.
INSTANTIATE_TEST_SUITE_P (Table,
                          DialogButtonSplit,
                          testing::Values (SplitCase { "", {} },
                                           SplitCase { "OK", { "OK" } },
                                           SplitCase { " OK ", { "OK" } },
                                           SplitCase { " Continue | Exit ", { "Continue", "Exit" } },
                                           SplitCase { "Install required|Install all", { "Install required", "Install all" } },
                                           SplitCase { "A||B", { "A", "", "B" } },
                                           SplitCase { "|", { "", "" } },
                                           SplitCase { "\"a|b\"", { "\"a", "b\"" } }),
                          byIndex);

struct SubstitutionCase
{
    const char* message;
    DialogSubstitutions substitutions;
    const char* expected;
};

class DialogSubstitution : public testing::TestWithParam<SubstitutionCase>
{
};

TEST_P (DialogSubstitution, FillsKnownPlaceholdersOnly)
{
    EXPECT_EQ (DialogRequest::substitute (GetParam().message, GetParam().substitutions), juce::String (GetParam().expected));
}

// Matching respects case, and unknown names stay as written, braces included. In "{{a}}" the inner
// placeholder is filled and the outer braces remain.
INSTANTIATE_TEST_SUITE_P (
    Table,
    DialogSubstitution,
    testing::Values (SubstitutionCase { "Do you want to install all expansions for *{name}*?", { { "name", "Welko 2" } }, "Do you want to install all expansions for *Welko 2*?" },
                     SubstitutionCase { "{a} and {a}", { { "a", "x" } }, "x and x" },
                     SubstitutionCase { "{missing} stays", { { "a", "x" } }, "{missing} stays" },
                     SubstitutionCase { "{Name}", { { "name", "x" } }, "{Name}" },
                     // A replacement is never searched again for placeholders.
                     SubstitutionCase { "{a}{b}", { { "a", "{b}" }, { "b", "2" } }, "{b}2" },
                     SubstitutionCase { "{{a}}", { { "a", "1" } }, "{1}" },
                     SubstitutionCase { "open { brace", { { "a", "1" } }, "open { brace" },
                     SubstitutionCase { "no placeholders", {}, "no placeholders" }),
    byIndex);

// The setting says whether to ask, so skipping is its opposite: false skips, true or a missing
// value asks. Without a key the question is never skipped, even while the setting is off.
TEST (DialogRequestSkip, FollowsTheSettingWithDefaultTrue)
{
    TazuTest::TempFolder folder;
    Tazu::JsonFile settings (folder / "settings.json");

    EXPECT_FALSE (DialogRequest::shouldSkip (std::nullopt, settings));
    EXPECT_FALSE (DialogRequest::shouldSkip (juce::String(), settings));
    EXPECT_FALSE (DialogRequest::shouldSkip (juce::String ("/confirmDestructive"), settings)); // missing: true, ask

    AppSettings::write (settings, AppSettings::confirmDestructive, false);
    EXPECT_TRUE (DialogRequest::shouldSkip (juce::String ("/confirmDestructive"), settings));
    EXPECT_FALSE (DialogRequest::shouldSkip (juce::String(), settings));

    AppSettings::write (settings, AppSettings::confirmDestructive, true);
    EXPECT_FALSE (DialogRequest::shouldSkip (juce::String ("/confirmDestructive"), settings));
}

TEST (DialogRequestAnswer, CallsTheActionWithTheIndexWhenThereIsOne)
{
    int answered = -1;
    DialogRequest request;
    request.title = "T";
    request.message = "M";
    request.buttons = " Keep | Uninstall ";
    request.onResult = [&] (int i)
    { answered = i; };
    // The index comes from the split text: two labels make 1 the last one.
    EXPECT_EQ (request.lastButtonIndex(), 1);
    request.answer (1);
    EXPECT_EQ (answered, 1);

    DialogRequest silent;
    silent.buttons = "OK";
    silent.answer (0); // no action: nothing happens, nothing breaks
    EXPECT_EQ (silent.lastButtonIndex(), 0);
}
} // namespace
