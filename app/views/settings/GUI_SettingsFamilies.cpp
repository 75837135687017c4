/*
 * Shows where each family's content lies and how full the drives are, and lets the user move or
 * reassign a folder. A row's button leads through a drive dialog, a folder chooser or the default
 * folder to one shared check, and only an accepted change reaches the controller. Folder and
 * product notifications rebuild all rows later, while size changes only refresh the bars. Rows are
 * therefore short-lived: an answer that arrives later must check that its row still exists. Rows
 * point back to the page, which must outlive them.
 */
#include "GUI_SettingsFamilies.h"

#include "SettingsPanel.h"

#include "controller/Controller.h"
#include "views/style/GuiPalette.h"

#include <ElevatedFileOperations.h>
#include <ElevatedSession.h>
#include <GridView.h>
#include <Logging.h>
#include <SystemProbes.h>
#include <platform/Drives.h>
#include <platform/KnownFolders.h>

namespace
{
juce::File asFile (const juce::String& path)
{
    // juce::File expects an absolute path, so an empty or relative one becomes an empty file here.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File nearestExisting (juce::File folder)
{
    // A target that is yet to be created is measured at its closest existing parent: if only
    // /Volumes/A exists of /Volumes/A/B/C, that is the result. The root check ends the climb,
    // since a root is its own parent.
    while (folder.getFullPathName().isNotEmpty() && ! folder.exists() && ! folder.isRoot())
        folder = folder.getParentDirectory();
    return folder;
}

bool isInsideOrEqual (const juce::File& target, const juce::File& folder)
{
    // A location that could not be resolved is an empty file and must match nothing; without this
    // test an empty target would equal it.
    return folder.getFullPathName().isNotEmpty() && (target == folder || target.isAChildOf (folder));
}

bool isEqual (const juce::File& target, const juce::File& folder)
{
    return folder.getFullPathName().isNotEmpty() && target == folder;
}
} // namespace

//==============================================================================
// One family's row

GUI_SettingsFamilies::GUI_Family::GUI_Family (GUI_SettingsFamilies* ownerIn, const juce::String& familyIn)
    : owner (ownerIn), family (familyIn), titleLabel ({}, familyIn + " Content Folder"), chooser (ownerIn->getBehaviour())
{
    update();
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (folderLabel);
    moveButton.onClick = [this]
    { moveClicked (juce::ModifierKeys::currentModifiers); };
    addAndMakeVisible (moveButton);
    defaultButton.onClick = [this]
    { defaultClicked (juce::ModifierKeys::currentModifiers); };
    addAndMakeVisible (defaultButton);
    update();
}

GUI_SettingsFamilies::GUI_Family::~GUI_Family() = default;

void GUI_SettingsFamilies::GUI_Family::update()
{
    const auto folder = asFile (owner->productManager.getFamilyFolder (family));
    // Write access decides first; only when it is missing does the label tell a folder that exists
    // from one that does not.
    if (ProductManager::hasWriteAccess (folder))
    {
        folderLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
        folderLabel.setColour (juce::Label::textColourId, GuiPalette::primaryText.withAlpha (0.4f));
        return;
    }

    folderLabel.setColour (juce::Label::textColourId, GuiPalette::folderWarning);
    folderLabel.setText ((folder.isDirectory() ? "No write access: " : "Folder does not exist: ") + folder.getFullPathName(),
                         juce::dontSendNotification);
}

void GUI_SettingsFamilies::GUI_Family::resized()
{
    SettingsPanel::layoutFolderRow (*this, titleLabel, folderLabel, moveButton, defaultButton);
}

void GUI_SettingsFamilies::GUI_Family::moveClicked (juce::ModifierKeys modifiers)
{
    // The answer may come after a rebuild has deleted this row, hence the weak reference. The
    // modifier keys are those of the click, as they may have been released by the time the answer
    // arrives.
    JUCE_ASSERT_MESSAGE_THREAD
    owner->productManager.isPluginRunning (family, [weak = juce::WeakReference<GUI_Family> (this), modifiers] (bool running)
                                           {
                                               auto* row = weak.get();
                                               if (row == nullptr)
                                                   return;
                                               if (running)
                                               {
                                                   row->owner->controller.showError (row->family + " is currently running. Please exit your DAW before moving content.");
                                                   return;
                                               }
                                               // Any of the three keys opens the folder chooser
                                               // instead of the drive list. Shift also turns the
                                               // move into a mere change of folder: Shift gives
                                               // move = false, Ctrl or Alt alone gives true.
                                               if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
                                                   row->changeFamilyPathLegacy (! modifiers.isShiftDown(), false);
                                               else if (row->owner->getBehaviour().volumes().size() > 1)
                                                   row->changeFamilyPathSimple();
                                               else
                                                   row->owner->controller.showError ("Content can not be moved to another drive, no additional drives detected."); });
}

void GUI_SettingsFamilies::GUI_Family::defaultClicked (juce::ModifierKeys modifiers)
{
    // Shift has the same meaning as on the other button: the default folder is set without moving
    // the content.
    changeFamilyPathLegacy (! modifiers.isShiftDown(), true);
}

void GUI_SettingsFamilies::GUI_Family::changeFamilyPathSimple()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& manager = owner->productManager;
    // The queue is cancelled before the dialog opens, so this happens even if the user then backs
    // out.
    if (manager.getQueueSize() > 0)
        manager.cancelAll (false);

    auto dialog = std::make_unique<Tazu::ModalDialog> ("Move Content", "Select new drive for content:", juce::StringArray { "Cancel", "Move" });
    dialog->margins = juce::BorderSize<int> (driveDialogMarginTop, driveDialogMarginSide, driveDialogMarginBottom, driveDialogMarginSide);
    dialog->footerInset = driveDialogFooterInset;
    dialog->setButtonHeight (driveDialogButtonHeight);

    const auto current = asFile (manager.getFamilyFolder (family));
    juce::StringArray items;
    int selected = 0;
    // Items are added in the order of the drive list, so an item's index is also the drive's
    // index; driveChosen relies on this.
    const auto drives = owner->getBehaviour().drives();
    for (int i = 0; i < drives.size(); ++i)
    {
        items.add (driveItemText (drives[i].label, drives[i].root));
        // Preselects the drive that holds the current folder. When several roots contain it, such
        // as / and /Volumes/A, the last one listed wins; when none does, the first item stays
        // selected.
        if (isInsideOrEqual (current, drives[i].root))
            selected = i;
    }

    auto* combo = dialog->addComboBox ("drives", items, driveComboWidth, driveComboHeight);
    combo->setSelectedItemIndex (selected, juce::dontSendNotification);

    // Ownership of the dialog passes on with the move, so the plain pointer for the callback has
    // to be taken before it. The callback may use it only while the dialog still exists, and
    // touches the row only after the weak reference was checked.
    auto* shown = dialog.get();
    owner->getBehaviour().showOwned (*this, std::move (dialog), [weak = juce::WeakReference<GUI_Family> (this), shown] (int button)
                                     {
                                    if (button != 1 || weak == nullptr)
                                        return;
                                    auto* drives = shown->findComboBox ("drives");
                                    // A missing combo box is passed on as -1, which driveChosen
                                    // treats as no choice.
                                    weak->driveChosen (drives != nullptr ? drives->getSelectedItemIndex() : -1); });
}

void GUI_SettingsFamilies::GUI_Family::driveChosen (int driveIndex)
{
    // The drive list may have changed while the dialog was open; a drive that is gone
    // (or no choice at all) changes nothing.
    const auto drives = owner->getBehaviour().drives();
    if (! juce::isPositiveAndBelow (driveIndex, drives.size()))
    {
        Tazu::Logging::logMessage ("Move Content: the chosen drive is no longer available", 3);
        return;
    }

    const auto root = drives[driveIndex].root;
    auto target = ContentDrives::libraryBase ({ root, 0 }).getChildFile ("Tazu");
    // The folder name must contain the family, as decidePathChange later moves only folders named
    // that way. For a family "Strings" the target becomes "Tazu/Strings library" under the drive's
    // library base.
    if (! target.getFileName().contains (family))
    {
        target = target.getChildFile (family + " library");
        target.createDirectory();
    }
    changeFamilyPath (true, target);
}

void GUI_SettingsFamilies::GUI_Family::changeFamilyPathLegacy (bool move, bool useDefault)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& manager = owner->productManager;
    if (manager.getQueueSize() > 0)
        manager.cancelAll (false);

    if (useDefault)
    {
        const auto target = manager.getDefaultLibraryFolder (family, false);
        Tazu::Logging::logMessage ("Requesting admin access to create: " + target.getFullPathName(), 3);
        // The default folder may lie where only an administrator can create it, so it is made
        // through the elevated session. The outcome is not examined here; changeFamilyPath runs
        // its checks on the target either way. An empty target skips the creation.
        if (target.getFullPathName().isNotEmpty())
        {
            ElevatedFileOperations batch;
            batch.addCreateFolder (target.getFullPathName());
            batch.execute (getElevatedSession());
        }
        changeFamilyPath (move, target);
        return;
    }

    const auto title = (move ? "Move library folder for " : "Set library folder for ") + family;
    // Starts in the parent, so that the present folder is visible among its neighbours.
    const auto start = asFile (manager.getFamilyFolder (family)).getParentDirectory();
    // Capturing this is enough here: the chooser is a member of the row and drops its answer once
    // it has been destroyed.
    chooser.launch (title, start, [this, move] (const juce::File& chosen)
                    {
                        // An empty file means that the user cancelled.
                        if (chosen == juce::File())
                            return;
                        const auto target = libraryTarget (chosen, family);
                        // Only a folder name added by libraryTarget may need creating; a folder
                        // picked as it stands is used directly.
                        if (target != chosen)
                            target.createDirectory();
                        changeFamilyPath (move, target); });
}

void GUI_SettingsFamilies::GUI_Family::changeFamilyPath (bool move, juce::File target)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto current = asFile (owner->productManager.getFamilyFolder (family));
    // The decision is complete before the controller is called, so a refusal leaves the folder
    // setting untouched.
    const auto decision = decidePathChange (family, current, move, target, owner->getBehaviour().volumes());
    if (decision.refusal.isNotEmpty())
        owner->controller.showError (decision.refusal);
    if (! decision.accepted)
        return;

    // The controller's work may rebuild the page's rows: hand on copies.
    const auto key = family;
    auto& controller = owner->controller;
    // A move was asked for but is carried out only if the decision found content to move;
    // otherwise the new folder is merely registered.
    if (decision.moving)
        controller.moveContentFolder (key, target.getFullPathName());
    else
        controller.setContentFolder (key, target.getFullPathName());
}

//==============================================================================
// One drive's row

GUI_SettingsFamilies::GUI_Drive::GUI_Drive (GUI_SettingsFamilies* ownerIn) : owner (ownerIn), diskSpace (ownerIn->getBehaviour())
{
    addAndMakeVisible (diskSpace);
}

void GUI_SettingsFamilies::GUI_Drive::addFamily (const juce::String& family, juce::int64 bytes)
{
    auto& manager = owner->productManager;
    // The first family's folder stands for the whole drive. Later families need not set it,
    // because rebuild puts only families with the same drive key into one row.
    if (families.isEmpty())
        diskSpace.setFolder (asFile (manager.getFamilyFolder (family)));
    diskSpace.setSegment (family, bytes);
    families.add (family);
}

void GUI_SettingsFamilies::GUI_Drive::resized()
{
    diskSpace.setBounds (getLocalBounds());
}

//==============================================================================
// Checks

GUI_SettingsFamilies::PathDecision GUI_SettingsFamilies::decidePathChange (const juce::String& family,
                                                                           const juce::File& current,
                                                                           bool move,
                                                                           const juce::File& target,
                                                                           const juce::Array<Tazu::Drives::Volume>& volumes)
{
    PathDecision decision;
    // Fills in the reason and returns the decision, so that each failed check can leave in one
    // statement. A refused decision may still have moving set; callers must look at accepted
    // first.
    const auto refuse = [&decision] (const juce::String& text)
    {
        decision.refusal = text;
        decision.accepted = false;
        return decision;
    };

    // Without a target there is nothing to judge: the decision goes back untouched, with no reason
    // filled in.
    if (target.getFullPathName().isEmpty())
        return decision;

    // Content is moved only out of a folder that exists and carries the family's name. For
    // "Strings", a present folder "Strings library" is moved, while a general one such as
    // "Samples" stays where it is and only the setting changes.
    if (current.isDirectory() && move && current.getFileName().contains (family))
    {
        // Equality is tested separately because isAChildOf does not count a folder as its own
        // child.
        if (target == current)
            return refuse ("Content folder is already in this location.");
        if (target.isAChildOf (current))
            return refuse ("Destination folder can not be inside source folder.");
        // Free space is compared only across volumes: 50 GB of content is refused with 40 GB free,
        // and exactly 50 GB passes. The target may not exist yet, so its nearest existing parent
        // is measured. The size is worked out last, after the cheaper tests.
        decision.moving = true;

        // Another volume (told by device, not by equal free space) must hold the content.
        if (! Tazu::Drives::areOnSameVolume (current, target)
            && nearestExisting (target).getBytesFreeOnVolume() < ProductManager::getFolderSize (current))
            return refuse ("The destination drive does not have enough free space for the content folder.");
    }

    const auto prefix = "Unable to set library to: '" + target.getFullPathName() + "'. ";
    // These checks apply to moves and plain changes alike. The location is judged before write
    // access, so an unsuitable folder gets that reason even when it cannot be written to.
    if (isUnsuitableLocation (target, volumes))
        return refuse (prefix + "Not a suitable location for content.");
    if (! ProductManager::hasWriteAccess (target))
        return refuse (prefix + "Unable to write to folder.");

    decision.accepted = true;
    return decision;
}

bool GUI_SettingsFamilies::isUnsuitableLocation (const juce::File& target, const juce::Array<Tazu::Drives::Volume>& volumes)
{
    using KF = Tazu::KnownFolders;
    const auto special = [] (juce::File::SpecialLocationType type)
    { return juce::File::getSpecialLocation (type); };

    // These places are refused with everything below them.
    for (const auto& folder : { KF::desktop(),
                                KF::temporaryFolder(),
                                special (juce::File::tempDirectory),
                                KF::programFiles() }) // this platform has no system or x86 program folder of its own
        if (isInsideOrEqual (target, folder))
            return true;

    // These are refused only as the folder itself: Music is not accepted, but "Music/Strings
    // library" is.
    for (const auto& folder : { KF::home(),
                                special (juce::File::userMusicDirectory),
                                special (juce::File::userDocumentsDirectory),
                                special (juce::File::userMoviesDirectory),
                                KF::desktop(),
                                special (juce::File::userPicturesDirectory),
                                KF::commonDocuments(),
                                KF::commonApplicationData() })
        if (isEqual (target, folder))
            return true;

    // The top of a drive is refused too. The file system roots are joined by the volumes handed
    // in, so that mounted drives count as well; folders below them remain allowed.
    juce::Array<juce::File> roots;
    juce::File::findFileSystemRoots (roots);
    for (const auto& volume : volumes)
        roots.add (volume.root);
    for (const auto& root : roots)
        if (isEqual (target, root))
            return true;
    return false;
}

juce::File GUI_SettingsFamilies::libraryTarget (const juce::File& chosen, const juce::String& family)
{
    // Avoids nesting: for "Strings", choosing "Strings library" keeps it, while choosing "Samples"
    // gives "Samples/Strings library". The comparison is case-sensitive.
    if (chosen.getFileName().contains (family))
        return chosen;
    return chosen.getChildFile (family + " library");
}

juce::String GUI_SettingsFamilies::driveKeyOf (const juce::File& folder)
{
    // All families without a known folder share this one key and so end up in one drive row.
    if (folder.getFullPathName().isEmpty())
        return "0";
    return juce::String (Tazu::Drives::volumeIdOf (folder));
}

juce::String GUI_SettingsFamilies::driveItemText (const juce::String& label, const juce::File& root)
{
    return label + " (" + root.getFullPathName() + ") - " + formatSize (root.getBytesFreeOnVolume(), 1000, 1, true) + " free";
}

//==============================================================================
// The page

AppBehaviour& GUI_SettingsFamilies::getBehaviour() noexcept
{
    return controller.getBehaviour();
}

GUI_SettingsFamilies::GUI_SettingsFamilies (Controller& controllerIn, ProductManager& productManagerIn)
    : controller (controllerIn), productManager (productManagerIn)
{
    setTitle ("families");
    setDescription ("families");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    // No rows are built yet; they appear with the first call of rebuild.
    productManager.addListener (this);
}

GUI_SettingsFamilies::~GUI_SettingsFamilies()
{
    // Unregistering comes first so that no notification can queue a new rebuild, then a queued one
    // is cancelled. The rows go last but still inside the destructor, while the members they refer
    // to exist.
    productManager.removeListener (this);
    cancelPendingUpdate();
    clearRows();
}

void GUI_SettingsFamilies::clearRows()
{
    while (! driveRows.isEmpty())
        driveRows.removeLast();
    while (! familyRows.isEmpty())
        familyRows.removeLast();
}

void GUI_SettingsFamilies::rebuild()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelPendingUpdate();
    while (! familyRows.isEmpty())
        familyRows.removeLast();
    while (! driveRows.isEmpty())
        driveRows.removeLast();

    // Finds the drive row already made for a volume. Three families, two on one volume and one on
    // another, give three family rows and two drive rows.
    std::map<juce::String, GUI_Drive*> drivesByKey;
    const auto sizes = productManager.getFamilySizes();
    for (const auto& family : productManager.getFamilies())
    {
        // The sizes are keyed by lower-case names; a family without an entry counts as 0 bytes.
        const auto size = sizes.find (family.toLowerCase());
        const auto bytes = size != sizes.end() ? size->second : 0;
        if (! productManager.hasContentFolder (family))
            continue;

        auto* row = familyRows.add (new GUI_Family (this, family));
        addAndMakeVisible (row);

        const auto key = driveKeyOf (productManager.getLibraryFolderOf (family));
        if (auto found = drivesByKey.find (key); found != drivesByKey.end())
        {
            found->second->addFamily (family, bytes);
            continue;
        }
        auto* drive = driveRows.add (new GUI_Drive (this));
        drive->addFamily (family, bytes);
        drivesByKey[key] = drive;
        addAndMakeVisible (drive);
    }

    const auto oldHeight = getHeight();
    setSize (getWidth(), heightFor (familyRows.size(), driveRows.size()));
    // setSize calls resized only when the size really changes, yet the new rows need their bounds
    // even when the height stays the same.
    resized();

    // A page already in the settings grid tells it that its height changed.
    if (getHeight() != oldHeight)
        if (auto* grid = findParentComponentOfClass<Tazu::GridView>())
            grid->updateContent();
}

void GUI_SettingsFamilies::paint (juce::Graphics& g)
{
    SettingsPanel::paint (g, *this, "Content Locations");
}

void GUI_SettingsFamilies::resized()
{
    const auto x = SettingsPanel::margin;
    const auto width = SettingsPanel::rowWidth (getWidth());
    auto y = SettingsPanel::firstRowY;
    auto rest = SettingsPanel::rowSpace (getHeight());

    // Moves down by the amount asked for, but never past the space that is left. If 10 pixels
    // remain and a row wants 24, it gets 10 and the rows after it get a height of 0.
    const auto advance = [&] (int amount)
    {
        const auto step = juce::jmin (rest, amount);
        y += step;
        rest -= step;
    };

    for (auto* row : familyRows)
    {
        const auto height = juce::jmin (rest, familyRowHeight);
        row->setBounds (x, y, width, height);
        advance (height);
        advance (familyRowGap);
    }
    advance (drivesGap);
    for (auto* drive : driveRows)
    {
        const auto height = juce::jmin (rest, driveRowHeight);
        drive->setBounds (x, y, width, height);
        advance (height);
        advance (driveRowGap);
    }
}

void GUI_SettingsFamilies::familyChanged (const juce::String&)
{
    // The rebuild runs later from the message loop, not inside the manager's notification, and
    // several changes in a row end in a single rebuild.
    triggerAsyncUpdate();
}

void GUI_SettingsFamilies::foldersChanged()
{
    triggerAsyncUpdate();
}

void GUI_SettingsFamilies::handleAsyncUpdate()
{
    rebuild();
}

// The catalogue's start-up work creates missing content folders without a folder
// notification when it needs no elevation: the rows are rebuilt once the list is read.
void GUI_SettingsFamilies::productsChanged()
{
    triggerAsyncUpdate();
}

void GUI_SettingsFamilies::refreshSegments()
{
    // Updates the sizes in the existing bars without replacing any row. A refresh still waiting is
    // cancelled because its work is done here.
    JUCE_ASSERT_MESSAGE_THREAD
    segmentRefresh.cancel();
    segmentsStale = false;
    const auto sizes = productManager.getFamilySizes();
    for (auto* drive : driveRows)
        for (const auto& family : drive->families)
        {
            const auto found = sizes.find (family.toLowerCase());
            drive->diskSpace.setSegment (family, found != sizes.end() ? found->second : 0);
        }
}

void GUI_SettingsFamilies::segmentsChanged()
{
    // A hidden page only remembers that its sizes are out of date; showingChanged catches up when
    // it appears.
    segmentsStale = true;
    if (isShowing())
        segmentRefresh.trigger();
}

void GUI_SettingsFamilies::showingChanged()
{
    // Without a change in the meantime the bars are still current and nothing is read.
    if (segmentsStale && isShowing())
        segmentRefresh.trigger();
}

void GUI_SettingsFamilies::productStateChanged (int)
{
    segmentsChanged();
}

void GUI_SettingsFamilies::fileListChanged (int)
{
    segmentsChanged();
}

void GUI_SettingsFamilies::progressChanged (int)
{
    // Progress can be reported often during a download, so this only marks the sizes and requests
    // a refresh instead of reading them for every report.
    segmentsChanged();
}
