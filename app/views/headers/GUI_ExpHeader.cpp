/*
 * Builds the strip above the expansions list and turns its menu choices into filter callbacks or
 * product manager calls. The filter menu changes the stored filter or sort code and reports both
 * through onFilterChanged; the bulk menu walks expansionIds, which the owner fills. Queue display
 * runs separately: the formatter's subscription refreshes the bar and stop button through
 * HeaderQueueStatus, and paint adds the status line while downloads are queued.
 */
#include "views/headers/GUI_ExpHeader.h"

#include "AppIcons.h"
#include "views/headers/HeaderQueueStatus.h"
#include "views/style/GuiPalette.h"

#include "products/ProductManager.h"

namespace
{
constexpr int filterItemBase = 1; // item ids may not be 0, the code of "Owned"
// Filter ids run from 1 to 7 and sort ids from 101 to 103, so one comparison in chooseFilterItem
// tells them apart. A new filter code must keep its id below this base.
constexpr int sortItemBase = 100;

enum BulkItem
{
    installAll = 1,
    updateAll = 2,
    verifyAll = 3,
    uninstallAll = 4
};
} // namespace

GUI_ExpHeader::GUI_ExpHeader (AppBehaviour& behaviourIn, ProductManager& productManagerIn, ProgressFormatter& progressFormatterIn)
    : behaviour (behaviourIn), productManager (productManagerIn), progressFormatter (progressFormatterIn)
{
    menuButton.icon = AppIcons::get().menuIcon;
    progressBar.trackColour = GuiPalette::headerBarTrack;
    progressBar.progress = 0.0;
    cancelButton.backgroundColour = juce::Colours::transparentBlack;
    cancelButton.foregroundColour = GuiPalette::headerCancel;
    cancelButton.icon = AppIcons::get().cancelIcon;
    cancelButton.setSize (cancelSize, cancelSize);

    setSize (initialWidth, height);
    setTitle ("expansions");
    setDescription ("expansions");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    addAndMakeVisible (title);
    addAndMakeVisible (searchBox);
    addAndMakeVisible (filterButton);
    addAndMakeVisible (menuButton);
    // addChildComponent adds the bar and the stop button hidden, so a header with no queue
    // activity starts without them.
    addChildComponent (progressBar);
    addChildComponent (cancelButton);

    // Both menus answer asynchronously, when the header may already be deleted; the safe pointer
    // is null by then and the choice is dropped.
    juce::Component::SafePointer<GUI_ExpHeader> safeThis (this);
    filterButton.onClick = [this, safeThis]
    {
        makeFilterMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&filterButton),
                                        [safeThis] (int chosen)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->chooseFilterItem (chosen);
                                        });
    };
    menuButton.onClick = [this, safeThis]
    {
        makeBulkMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                      [safeThis] (int chosen)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->runBulkItem (chosen);
                                      });
    };
    // Shift is read at the moment of the click and handed on as the last argument.
    cancelButton.onClick = [this]
    { HeaderQueueStatus::stopAllClicked (*this, behaviour, productManager, juce::ModifierKeys::getCurrentModifiers().isShiftDown()); };

    subscription = progressFormatter.subscribe (this, [this]
                                                { formatterChanged(); });
}

GUI_ExpHeader::~GUI_ExpHeader()
{
    // Ends the subscription while the members still exist, because its callback captures this and
    // reaches the bar and the stop button.
    subscription.reset();
}

// Built afresh for each opening, so the ticks follow the current filter and sort codes.
juce::PopupMenu GUI_ExpHeader::makeFilterMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const auto addFilter = [&] (const juce::String& text, int code)
    { menu.addItem (filterItemBase + code, text, true, filter == code); };
    const auto addSort = [&] (const juce::String& text, int code)
    { menu.addItem (sortItemBase + code, text, true, sort == code); };

    addFilter ("Owned", owned);
    addFilter ("Installed", installed);
    menu.addSeparator();
    addFilter ("New", isNew);
    addFilter ("Free", free);
    addFilter ("Not installed", notInstalled);
    addFilter ("Outdated", outdated);
    menu.addSeparator();
    addSort ("Alphabetical", alphabetical);
    addSort ("Purchase Date", purchaseDate);
    addSort ("Release Date", releaseDate);
    return menu;
}

// Id 6 sets filter 5 (free) and id 103 sets sort 3 (release date). The other code stays as it was,
// and the callback gets both even when the same item is chosen again.
void GUI_ExpHeader::chooseFilterItem (int itemId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (itemId <= 0)
        return; // dismissed
    if (itemId > sortItemBase)
        sort = itemId - sortItemBase;
    else
        filter = itemId - filterItemBase;
    if (onFilterChanged)
        onFilterChanged (filter, sort);
}

juce::PopupMenu GUI_ExpHeader::makeBulkMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (installAll, "Install All");
    menu.addItem (updateAll, "Update All");
    menu.addSeparator();
    menu.addItem (verifyAll, "Verify All");
    menu.addItem (uninstallAll, "Uninstall All");
    return menu;
}

void GUI_ExpHeader::runBulkItem (int itemId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto ids = expansionIds;
    // Walking the copy keeps the loop valid if a manager call leads to expansionIds being changed.
    for (const auto id : ids)
    {
        switch (itemId)
        {
            case installAll:
                productManager.queueDownload (id, false);
                break;
            case updateAll:
            {
                // Products in the download state are queued as well as outdated ones; other states
                // are passed over.
                const auto status = productManager.getProduct (id).status.load();
                if (status == product::Instance::update || status == product::Instance::download)
                    productManager.queueDownload (id, false);
                break;
            }
            case verifyAll:
                productManager.verifyProduct (id, true, true);
                break;
            case uninstallAll:
                // The first busy product is cancelled and ends the whole run. With ids 4, 7 and 9
                // and 7 busy, 4 is deleted if it can be, 7 is cancelled and 9 is left alone.
                if (! productManager.getProduct (id).isIdle())
                {
                    productManager.cancel (id, true);
                    return;
                }
                if (productManager.canUninstall (id))
                    productManager.deleteProduct (id);
                break;
            // A dismissed menu delivers 0 and leaves here at the first id.
            default:
                return;
        }
    }
}

void GUI_ExpHeader::formatterChanged()
{
    HeaderQueueStatus::updateQueueControls (*this, cancelButton, progressBar, productManager, progressFormatter);
}

void GUI_ExpHeader::resized()
{
    title.setBounds (0, 0, titleWidth, titleHeight);
    searchBox.setBounds (0, controlsTop, searchWidth, controlsHeight);
    filterButton.setBounds (searchBox.getRight() + controlsGap, controlsTop, filterWidth, controlsHeight);
    menuButton.setBounds (filterButton.getRight() + controlsGap, controlsTop, menuWidth, controlsHeight);
    // The bar must be placed before the stop button, which hangs off its right end. At width 1000
    // the bar spans 230 to 910, which puts the button at x 893, y 11.
    progressBar.setBounds (barX, barY, getWidth() - barWidthInset, barHeight);
    cancelButton.setTopLeftPosition (progressBar.getRight() - cancelGap - cancelButton.getWidth(),
                                     progressBar.getY() - cancelButton.getHeight() - cancelGap);
}

// Only the status line is drawn here; with an empty queue nothing is painted and the child
// components draw themselves.
void GUI_ExpHeader::paint (juce::Graphics& g)
{
    if (! productManager.hasQueuedDownloads())
        return;
    const juce::Rectangle<float> area ((float) statusX, 0.0f, (float) (getWidth() - statusWidthInset), (float) statusHeight);
    HeaderQueueStatus::drawOnCommonBaseline (g, HeaderQueueStatus::makeStatusLine (*this, progressFormatter, GuiPalette::headerStatusDetail.withAlpha (0.6f)), area);
}
