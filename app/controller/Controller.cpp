/*
 * Turns commands on products into calls on the product manager, asking the user first where work
 * or files could be lost. Each product command checks the id, reads the product's state and then
 * either acts at once or leaves the action to a dialog callback. Those callbacks run later, so
 * they hold a weak reference and the id rather than the product. The content folder commands bring
 * their arguments into one form before passing them on.
 */
#include "Controller.h"

#include "AppBehaviour.h"
#include "products/ProductManager.h"

#include <Logging.h>
#include <SystemProbes.h>

namespace
{
// Uninstalling and stopping a download pass this same key, so both questions share the setting it
// names.
constexpr const char* confirmDestructiveKey = "/confirmDestructive";

juce::String quotedName (const product::Instance& product) { return "\"" + product.info.displayName + "\""; }

bool isPlugin (const product::Instance& product) { return product.info.category == "main"; }
} // namespace

Controller::Controller (juce::Component& dialogOrigin, AppBehaviour& behaviourIn, ProductManager& managerIn)
    : origin (dialogOrigin), behaviour (behaviourIn), manager (managerIn)
{
}

Controller::~Controller() = default;

bool Controller::isKnown (int productId) const
{
    // A product that is not in the table (a stale view after a reload) gets no question
    // about an empty name; the manager would refuse it anyway.
    if (manager.hasProduct (productId))
        return true;
    Tazu::Logging::logMessage ("No action for unknown product id " + juce::String (productId), 3);
    return false;
}

void Controller::download (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isKnown (productId))
        return;
    const auto& product = manager.getProduct (productId);
    const int status = product.status.load();

    // Products of category "main" are settled in this branch, so they never reach the development
    // question below. One with status download and, say, 3 missing expansions is asked about; with
    // none missing, or any other status, it is queued at once.
    if (isPlugin (product))
    {
        if (status == product::Instance::download)
        {
            const auto missing = manager.getMissingExpansions (productId);
            if (missing.count >= 1)
            {
                juce::WeakReference<Controller> self (this);
                behaviour.show (
                    origin,
                    "Install All?",
                    "Do you want to install all expansions for *{name}*?\n\nThis would require an additional *{size}* of space for *{num}* expansions.",
                    "Install required|Install all",
                    [self, productId] (int button)
                    {
                        if (self == nullptr)
                            return;
                        self->manager.resumeQueue();
                        // Button 0 is "Install required" and passes false; "Install all" is 1 and
                        // passes true.
                        self->manager.queueDownload (productId, button != 0);
                    },
                    false,
                    { { "name", product.info.displayName },
                      { "size", formatSize (missing.bytes, 1000, 1, true) },
                      { "num", juce::String (missing.count) } });
                return;
            }
        }
        manager.queueDownload (productId, false);
        return;
    }

    // Only an update is questioned; a product in development with another status is queued
    // straight away.
    if (product.info.inDevelopment && status == product::Instance::update)
    {
        juce::WeakReference<Controller> self (this);
        behaviour.show (origin,
                        "Update",
                        quotedName (product) + " is in development. Are you sure you want to update? This may overwrite files you are working on.",
                        " Stop | I understand ",
                        [self, productId] (int button)
                        {
                            if (self == nullptr)
                                return;
                            // The queue is resumed for either answer; only button 1 goes on to the
                            // update.
                            self->manager.resumeQueue();
                            if (button == 1)
                                self->manager.queueDownload (productId, false);
                        });
        return;
    }

    manager.queueDownload (productId, false);
}

void Controller::deleteProduct (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isKnown (productId))
        return;
    const auto& product = manager.getProduct (productId);
    juce::WeakReference<Controller> self (this);
    // Both dialogs below share this callback, and only button 1 uninstalls. The id is captured,
    // not the product, since the table may be reloaded while the question is open.
    auto onResult = [self, productId] (int button)
    {
        if (self != nullptr && button == 1)
            self->manager.deleteProduct (productId);
    };

    if (product.info.inDevelopment)
        behaviour.show (origin,
                        "Uninstall",
                        "This product is under development. Are you sure you want to uninstall " + quotedName (product) + "? This will delete files you are working on.",
                        " Stop | I understand ",
                        onResult);
    else
        behaviour.confirmDestructive (origin,
                                      "Uninstall",
                                      "Are you sure you want to uninstall " + quotedName (product) + "?",
                                      " Keep | Uninstall ",
                                      onResult,
                                      confirmDestructiveKey);
}

void Controller::deepVerify (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isKnown (productId))
        return;
    const auto& product = manager.getProduct (productId);
    // Main products skip the question even when in development, as in download().
    if (! isPlugin (product) && product.info.inDevelopment)
    {
        juce::WeakReference<Controller> self (this);
        behaviour.show (origin,
                        "Verify",
                        quotedName (product) + " is in development. Are you sure you want to verify? This may overwrite files you are working on.",
                        " Stop | I understand ",
                        [self, productId] (int button)
                        {
                            if (self == nullptr)
                                return;
                            self->manager.resumeQueue();
                            if (button == 1)
                                self->manager.verifyProduct (productId, true, true);
                        });
        return;
    }
    manager.verifyProduct (productId, true, true);
}

void Controller::versionHistory (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isKnown (productId))
        return;
    const auto& product = manager.getProduct (productId);
    auto* topLevel = origin.getTopLevelComponent();
    history.request (topLevel != nullptr ? *topLevel : origin,
                     juce::String (product.info.family).toLowerCase(),
                     juce::String (product.info.version),
                     VersionHistory::Palette::product);
}

void Controller::cancelDownload (int productId)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isKnown (productId))
        return;
    const auto& product = manager.getProduct (productId);
    const int action = product.action.load();
    // Only a queued or running download gets a question. Other actions, and products queued for
    // verifying, are cancelled at once: queued with isQueuedForVerify true takes this path, queued
    // with it false goes on to ask.
    if ((action != product::Instance::queued && action != product::Instance::downloading)
        || manager.isQueuedForVerify (productId))
    {
        manager.cancel (productId, true);
        return;
    }

    // Paused so that the queue does not move on while the question is open. The callback resumes
    // it for either answer before it acts, so any new way out of the callback must keep that call.
    manager.pauseQueue();
    juce::WeakReference<Controller> self (this);
    behaviour.confirmDestructive (
        origin,
        "Cancel",
        "Stop downloading " + quotedName (product) + "?",
        " Continue | Stop ",
        [self, productId] (int button)
        {
            if (self == nullptr)
                return;
            self->manager.resumeQueue();
            if (button == 1)
                self->manager.cancel (productId, true);
        },
        confirmDestructiveKey);
}

void Controller::showError (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    behaviour.show (origin, "Error", message, "OK", {});
}

Controller::FolderArguments Controller::normaliseFolderArguments (const juce::String& family, const juce::String& folder)
{
    FolderArguments result;
    const int colon = family.indexOfChar (':');
    result.family = colon >= 0 ? family.substring (0, colon) : family;

    auto path = folder.replaceCharacter ('\\', '/');
    while (path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);
    result.folder = path + "/";
    return result;
}

void Controller::moveContentFolder (const juce::String& family, const juce::String& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (folder.trim().isEmpty())
    {
        Tazu::Logging::logMessage ("No content folder given for " + family, 3);
        return;
    }
    const auto args = normaliseFolderArguments (family, folder);
    manager.moveContentFolder (args.family, pathToFile (args.folder));
}

void Controller::setContentFolder (const juce::String& family, const juce::String& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (folder.trim().isEmpty())
    {
        Tazu::Logging::logMessage ("No content folder given for " + family, 3);
        return;
    }
    const auto args = normaliseFolderArguments (family, folder);
    // Everything is stopped before the library folder changes, so that no running job is left
    // working with the old one.
    manager.stopAll();
    const auto target = pathToFile (args.folder);
    manager.setLibraryFolder (args.family, target, true);

    // The rights are read only for the log and do not hold back the change: a folder that can be
    // read but not written logs "R-".
    const int rights = getAccessRights (target);
    Tazu::Logging::logMessage ("Family: " + args.family + " @ " + args.folder + " : "
                                   + ((rights & accessRead) != 0 ? "R" : "-")
                                   + ((rights & accessWrite) != 0 ? "W" : "-"),
                               2);
}
