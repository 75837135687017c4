#pragma once

#include "GUI_DiskSpace.h"
#include "GUI_FolderChooser.h"

#include "products/ProductManager.h"

#include <DeferredCall.h>

#include <juce_gui_basics/juce_gui_basics.h>

class Controller;

/** The settings page "Content Locations": one row per family with a content folder,
    showing the folder (in red when it is missing or cannot be written) with "Default"
    and "Move", and below them one disk-space bar per volume that holds content folders.
    Moves and re-pointings are checked here and carried out through Controller. Folder
    and family notifications rebuild the rows on the next message, so a row is never
    deleted while its own button action runs. Product notifications refresh the bars'
    segments once per message-loop turn and only while the page shows (a hidden page
    catches up when it shows again), since each refresh reads the whole product table.
    Message thread only. */
class GUI_SettingsFamilies : public juce::Component,
                             private ProductManager::Listener,
                             private juce::AsyncUpdater
{
    Controller& controller;
    ProductManager& productManager;

public:
    static constexpr int baseHeight = 99;
    static constexpr int familyRowPitch = 50;
    static constexpr int driveRowPitch = 55;
    static constexpr int familyRowHeight = 35;
    static constexpr int familyRowGap = 15;
    static constexpr int drivesGap = 30;
    static constexpr int driveRowHeight = 40;
    static constexpr int driveRowGap = 15;

    static constexpr int driveComboWidth = 270;
    static constexpr int driveComboHeight = 38;
    static constexpr int driveDialogButtonHeight = 35;
    static constexpr int driveDialogMarginTop = 120;
    static constexpr int driveDialogMarginSide = 80;
    static constexpr int driveDialogMarginBottom = 36;
    static constexpr int driveDialogFooterInset = 36;

    /** The page's height for a number of family and drive rows. */
    static constexpr int heightFor (int familyRows, int driveRows)
    {
        return baseHeight + familyRowPitch * familyRows + driveRowPitch * driveRows;
    }

    /** One family's content-folder row. */
    class GUI_Family : public juce::Component
    {
    public:
        GUI_Family (GUI_SettingsFamilies* owner, const juce::String& family);
        ~GUI_Family() override;

        /** The folder label: the path, or a red warning when it cannot be written. */
        void update();
        void resized() override;

        /** "Move" with the given keys held: Shift, Ctrl or Alt open the folder chooser
            (Shift only re-points), else the drive dialog when there is more than one drive. */
        void moveClicked (juce::ModifierKeys modifiers);
        /** "Default" with the given keys held: without Shift the content moves along. */
        void defaultClicked (juce::ModifierKeys modifiers);

        /** The drive dialog. */
        void changeFamilyPathSimple();
        /** The default folder, or a folder chosen in the chooser. */
        void changeFamilyPathLegacy (bool move, bool useDefault);
        /** Checks the target and starts the move (or the re-pointing). */
        void changeFamilyPath (bool move, juce::File target);

        GUI_SettingsFamilies* owner;
        juce::String family;
        juce::Label titleLabel;
        juce::Label folderLabel;
        juce::TextButton defaultButton { "Default" };
        juce::TextButton moveButton { "Move" };

    private:
        void driveChosen (int driveIndex);

        GUI_FolderChooser chooser;

        JUCE_DECLARE_WEAK_REFERENCEABLE (GUI_Family)
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Family)
    };

    /** One volume's disk-space bar with the families stored on it. */
    class GUI_Drive : public juce::Component
    {
    public:
        explicit GUI_Drive (GUI_SettingsFamilies* owner);

        void addFamily (const juce::String& family, juce::int64 bytes);
        void resized() override;

        GUI_SettingsFamilies* owner;
        GUI_DiskSpace diskSpace;
        juce::StringArray families;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_Drive)
    };

    /** What changeFamilyPath decided: the refusal text (empty when accepted; also empty
        for an empty target, which ends without a message) and whether it moves. */
    struct PathDecision
    {
        bool accepted = false;
        bool moving = false;
        juce::String refusal;
    };

    /** The checks of a content-folder change for a family whose current folder is
        current; volumes are the mounted volumes (their roots are unsuitable). */
    static PathDecision decidePathChange (const juce::String& family, const juce::File& current, bool move, const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes);

    /** True for folders content may not go to: system, home and personal folders, the
        file-system roots and the roots of the volumes. */
    static bool isUnsuitableLocation (const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes);

    /** The folder a chosen folder stands for: the chosen one when its name holds the
        family key (case-sensitive), else its child key + " library". */
    static juce::File libraryTarget (const juce::File& chosen, const juce::String& family);

    /** The drive rows' key of a folder: the decimal volume id (0 when unreadable). */
    static juce::String driveKeyOf (const juce::File& folder);

    /** The drive dialog's item for a drive. */
    static juce::String driveItemText (const juce::String& label, const juce::File& root);

    GUI_SettingsFamilies (Controller& controller, ProductManager& productManager);
    ~GUI_SettingsFamilies() override;

    /** Rows for every family with a content folder, one bar per volume, and the height. */
    void rebuild();

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::OwnedArray<GUI_Family>& getFamilyRows() const noexcept { return familyRows; }
    const juce::OwnedArray<GUI_Drive>& getDriveRows() const noexcept { return driveRows; }

    Controller& getController() noexcept { return controller; }
    AppBehaviour& getBehaviour() noexcept;
    ProductManager& getProductManager() noexcept { return productManager; }

private:
    void familyChanged (const juce::String& family) override;
    void foldersChanged() override;
    void productsChanged() override;
    void productStateChanged (int productId) override;
    void fileListChanged (int productId) override;
    void progressChanged (int productId) override;
    void handleAsyncUpdate() override;
    void segmentsChanged();
    void refreshSegments();
    void clearRows();

    /** Tells the page when it (or a parent) is shown or hidden. */
    struct ShowWatcher : juce::ComponentMovementWatcher
    {
        explicit ShowWatcher (GUI_SettingsFamilies& p) : juce::ComponentMovementWatcher (&p), page (p) {}
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { page.showingChanged(); }
        void componentVisibilityChanged() override { page.showingChanged(); }
        using juce::ComponentMovementWatcher::componentVisibilityChanged;
        GUI_SettingsFamilies& page;
    };

    void showingChanged();

    juce::OwnedArray<GUI_Family> familyRows;
    juce::OwnedArray<GUI_Drive> driveRows;
    bool segmentsStale = false;
    Tazu::DeferredCall segmentRefresh { [this]
                                        { refreshSegments(); } };
    ShowWatcher showWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI_SettingsFamilies)
};
