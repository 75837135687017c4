// ProductManager's entry points for the Welko migrations after an install.

#include "../ProductManagerInternal.h"
#include "../WelkoMigrations.h"

/** Runs the callback at once on the message thread, else posts it there. */
template <typename Callback>
void ProductManager::onMessageThread (Callback&& callback)
{
    // The manager is passed as an argument, so callbacks need not capture it and look the same on
    // both paths.
    if (isMessageThread())
        callback (*this);
    else
        post (std::forward<Callback> (callback));
}

void ProductManager::moveWelkoUserContent (int productId)
{
    // The product is looked up by its id inside the callback, because a posted one runs later,
    // when the product may no longer be there. The leading "::" selects the free function; without
    // it the member of the same name would be found.
    onMessageThread ([productId] (ProductManager& manager)
                     {
                         if (manager.hasProduct (productId))
                             ::moveWelkoUserContent (manager.getProduct (productId).info, manager.userFolderRoot); });
}

void ProductManager::mergeWelkoUserContent (int productId)
{
    // Hands over appSettings, where the marker of a finished merge is kept.
    onMessageThread ([productId] (ProductManager& manager)
                     {
                         if (manager.hasProduct (productId))
                             ::mergeWelkoUserContent (manager.getProduct (productId).info, manager.appSettings); });
}

void ProductManager::renameWelkoFxPresets (int productId)
{
    onMessageThread ([productId] (ProductManager& manager)
                     {
                         if (manager.hasProduct (productId))
                             ::renameWelkoFxPresets (manager.getProduct (productId).info, manager.appSettings); });
}

void ProductManager::renameWelkoTrancegatePresets (int productId)
{
    onMessageThread ([productId] (ProductManager& manager)
                     {
                         if (manager.hasProduct (productId))
                             ::renameWelkoTrancegatePresets (manager.getProduct (productId).info, manager.appSettings); });
}

// On the message thread each migration ends before the next begins. From another thread they are
// merely posted, in this order.
void ProductManager::runWelkoMigrations (int productId)
{
    moveWelkoUserContent (productId);
    mergeWelkoUserContent (productId);
    renameWelkoFxPresets (productId);
    renameWelkoTrancegatePresets (productId);
}
