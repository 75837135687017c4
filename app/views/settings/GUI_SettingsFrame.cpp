/*
 * Shows the settings pages as items of one grid, with the frame acting as the grid's model.
 * refreshComponentForItem supplies the page for an index, and layoutItems stacks the pages in a
 * centred column. Product changes and a finished content-folder move both lead to updateContent,
 * and a page that already has the right type is reused rather than rebuilt. setDefaultFolders
 * reaches into the families page and triggers "Default" on matching rows.
 */
#include "GUI_SettingsFrame.h"

#include "GUI_SettingsFamilies.h"
#include "GUI_SettingsFormats.h"
#include "GUI_SettingsHeader.h"
#include "GUI_SettingsPaths.h"

#include "controller/Controller.h"

namespace
{
template <typename Page>
bool isPage (juce::Component* component)
{
    return dynamic_cast<Page*> (component) != nullptr;
}

// Checks the direct children before descending, then searches each subtree depth first. The
// recursion is needed because the pages sit inside the grid's own components, not directly in the
// frame. Returns null when there is no such page.
GUI_SettingsFamilies* findFamiliesPage (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* page = dynamic_cast<GUI_SettingsFamilies*> (child))
            return page;
    for (auto* child : parent.getChildren())
        if (auto* page = findFamiliesPage (*child))
            return page;
    return nullptr;
}
} // namespace

GUI_SettingsFrame::GUI_SettingsFrame (Tazu::JsonFile& settingsIn, Controller& controllerIn, ProductManager& productManagerIn)
    : settings (settingsIn), controller (controllerIn), productManager (productManagerIn), grid ({}, nullptr)
{
    setTitle ("settings");
    setDescription ("settings");

    grid.setWantsKeyboardFocus (false);
    grid.getVerticalScrollBar().setAutoHide (false);
    grid.getViewport()->setScrollBarThickness (scrollBarThickness);
    grid.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    grid.horizontalGap = pageGap;
    grid.verticalGap = pageGap;

    // The grid makes every page at once: the pages hand the stored settings on here.
    grid.setModel (this);

    addAndMakeVisible (grid);
    productManager.addListener (this);
}

GUI_SettingsFrame::~GUI_SettingsFrame()
{
    productManager.removeListener (this);
    // Detaches the model while the frame is still whole, so the grid cannot call back into it
    // during its own destruction.
    grid.setModel (nullptr);
}

void GUI_SettingsFrame::resized()
{
    grid.setBounds (getLocalBounds());
}

// Caps the width at maxPageWidth before taking off the inset; a grid narrower than the inset gives
// 0, not a negative width.
int GUI_SettingsFrame::pageWidthFor (int gridWidth)
{
    return juce::jmax (0, juce::jmin (gridWidth, maxPageWidth) - pageWidthInset);
}

void GUI_SettingsFrame::setDefaultFolders (const juce::StringArray& families)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* page = findFamiliesPage (*this);
    if (page == nullptr)
        return;

    for (const auto& family : families)
    {
        // Read the rows afresh for every key: a "Default" may rebuild them.
        for (int i = page->getFamilyRows().size(); --i >= 0;)
        {
            // Counting down and fetching by index keeps this valid if the rows shrink: OwnedArray
            // returns null for an index past its end, which the next test skips.
            auto* row = page->getFamilyRows()[i];
            if (row != nullptr && row->family == family)
                row->defaultClicked (juce::ModifierKeys::currentModifiers);
        }
    }
}

void GUI_SettingsFrame::updateContent()
{
    JUCE_ASSERT_MESSAGE_THREAD
    grid.updateContent();
}

void GUI_SettingsFrame::productsChanged()
{
    updateContent();
}

void GUI_SettingsFrame::taskStateChanged (Task task, State state, float)
{
    if (task == Task::moveContentFolder && state == State::finished)
        updateContent();
}

juce::Component* GUI_SettingsFrame::getPage (int index) const
{
    return grid.getComponentForItem (index);
}

int GUI_SettingsFrame::getNumItems()
{
    return numPages;
}

// Takes over existing: it is either returned or deleted, so the caller must go on with the
// returned pointer only. A null existing fails every type test and leads to a new page.
juce::Component* GUI_SettingsFrame::refreshComponentForItem (int index, bool, juce::Component* existing)
{
    if (index < 0 || index >= numPages)
    {
        delete existing;
        return nullptr;
    }

    const bool kept = (index == 0 && isPage<GUI_SettingsHeader> (existing))
                      || (index == 1 && isPage<GUI_SettingsPaths> (existing))
                      || (index == 2 && isPage<GUI_SettingsFamilies> (existing))
                      || (index == 3 && isPage<GUI_SettingsFormats> (existing))
                      || (index == 4 && isPage<GUI_SettingsOptions> (existing));

    juce::Component* page = existing;
    if (! kept)
    {
        delete existing;
        switch (index)
        {
            case 0:
                page = new GUI_SettingsHeader();
                break;
            case 1:
            {
                auto* paths = new GUI_SettingsPaths (controller.getBehaviour(), settings, productManager);
                paths->update();
                page = paths;
                break;
            }
            case 2:
            {
                auto* families = new GUI_SettingsFamilies (controller, productManager);
                families->rebuild();
                page = families;
                break;
            }
            case 3:
                page = new GUI_SettingsFormats (settings, productManager);
                break;
            default:
                page = new GUI_SettingsOptions (settings, productManager);
                break;
        }
    }

    // Only the width follows the grid. The height is the one the page chose itself, such as 174
    // for the formats page.
    page->setSize (pageWidthFor (grid.getWidth()), page->getHeight());
    return page;
}

bool GUI_SettingsFrame::layoutItems()
{
    const auto viewWidth = grid.getViewport()->getWidth();
    const auto scrollBarWidth = getLookAndFeel().getDefaultScrollbarWidth();

    int bottom = 0;
    for (int i = 0; i < getNumItems(); ++i)
    {
        auto* page = grid.getComponentForItem (i);
        if (page == nullptr || page->getParentComponent() == nullptr)
            continue;
        auto* item = page->getParentComponent();
        // Centres the page in the width left beside the scroll bar: a view of 800, a bar of 10 and
        // a page of 600 give x = 395 - 300 = 95. The top is one gap below the lowest item so far,
        // so skipped pages leave no hole.
        item->setTopLeftPosition ((viewWidth - scrollBarWidth) / 2 - page->getWidth() / 2, grid.verticalGap + bottom);
        bottom = juce::jmax (bottom, item->getBottom());
    }
    return true;
}
