/*
 * Ties libcurl's global set-up to shared ownership: the slot keeps a weak pointer, so releasing
 * the last share runs the cleanup and a later call starts libcurl again.
 */
#include "CurlManager.h"

#include <curl/curl.h>

namespace Tazu
{

namespace
{
    juce::SpinLock instanceLock;

    std::weak_ptr<CurlManager>& instanceSlot()
    {
        static std::weak_ptr<CurlManager> slot;
        return slot;
    }
} // namespace

CurlManager::CurlManager()
{
    const juce::ScopedLock sl (lock);
    curl_global_init (CURL_GLOBAL_ALL);
}

CurlManager::~CurlManager()
{
    const juce::ScopedLock sl (lock);
    curl_global_cleanup();
}

std::shared_ptr<CurlManager> CurlManager::getInstance()
{
    const juce::SpinLock::ScopedLockType sl (instanceLock);
    auto& slot = instanceSlot();

    // Promoting the weak pointer fails once the last share is gone.
    if (auto existing = slot.lock())
        return existing;

    auto created = std::make_shared<CurlManager>();
    slot = created;
    return created;
}

} // namespace Tazu
