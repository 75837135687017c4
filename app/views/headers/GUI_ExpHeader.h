#pragma once

#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/headers/GUI_SearchBox.h"
#include "views/progress/ProgressFormatter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class AppBehaviour;

/** The header of a family's expansions: title, search box, the filter and sort menu,
    the bulk menu over the listed expansions and, while downloads are queued, the status
    line, the overall progress bar and the stop-all button. Message thread only. */
class GUI_ExpHeader : public juce::Component
{
public:
    static constexpr int initialWidth = 10;
    static constexpr int height = 101;
    static constexpr int titleWidth = 471, titleHeight = 40;
    static constexpr int controlsTop = 54, controlsHeight = 47, controlsGap = 10;
    static constexpr int searchWidth = 472, filterWidth = 85, menuWidth = 47;
    static constexpr int barX = 230, barY = 28, barHeight = 4, barWidthInset = 320;
    static constexpr int cancelSize = 13, cancelGap = 4;
    static constexpr int statusX = 232, statusHeight = 26, statusWidthInset = 324;

    /** Filter codes as the product manager's filter understands them. */
    enum Filter
    {
        owned = 0,
        installed = 1,
        notInstalled = 2,
        outdated = 3,
        free = 5,
        isNew = 6
    };

    /** Sort codes as the content area orders them. */
    enum Sort
    {
        alphabetical = 1,
        purchaseDate = 2,
        releaseDate = 3
    };

    GUI_ExpHeader (AppBehaviour& behaviour, ProductManager& productManager, ProgressFormatter& progressFormatter);
    ~GUI_ExpHeader() override;

    /** Called with (filter, sort) after every choice in the filter menu. */
    std::function<void (int, int)> onFilterChanged;

    /** The expansions the content area lists, in their shown order. */
    juce::Array<int> expansionIds;

    GUI_SearchBox searchBox;

    int getFilter() const { return filter; }
    int getSort() const { return sort; }

    /** The filter menu's items; the ids are 1 + the filter code, 100 + the sort code. */
    juce::PopupMenu makeFilterMenu();
    /** The bulk menu's items (ids 1 to 4 in the order shown). */
    juce::PopupMenu makeBulkMenu();

    /** Chooses a filter menu item by its id, as a click on it does. */
    void chooseFilterItem (int itemId);
    /** Runs a bulk menu item by its id over a copy of expansionIds, as a click on it does. */
    void runBulkItem (int itemId);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void formatterChanged();

    AppBehaviour& behaviour;
    ProductManager& productManager;
    ProgressFormatter& progressFormatter;
    GUI_HeaderText title { "Expansions", "Expansions" };
    GUI_Button filterButton { "Filter" };
    GUI_Button menuButton { "menu" };
    GUI_ProgressBar progressBar;
    GUI_Button cancelButton { "Cancel" };
    int filter = owned;
    int sort = alphabetical;
    ProgressFormatter::Subscription subscription;

    JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_ExpHeader)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_ExpHeader)
};
