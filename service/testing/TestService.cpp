/*
 * Builds a catalogue, starts the content service with it and, if asked, publishes the service's
 * addresses in the environment. The constructor saves each old value before replacing it, and the
 * destructor stops the service and then puts the values back. Since the environment belongs to the
 * process, objects that overlap must be destroyed in reverse order.
 */
#include "TestService.h"
#include "ServiceDefaults.h"
#include "lib/ServiceHost.h"

#include <cstdlib>

namespace TazuService
{

TestService::TestService() : TestService (Options {}) {}

TestService::TestService (Options options)
{
    Catalogue catalogue;
    if (options.catalogue)
        catalogue = std::move (*options.catalogue);
    else
    {
        auto folder = options.catalogueFolder.empty() ? demoCatalogueFolder() : options.catalogueFolder;
        if (! Catalogue::load (folder, catalogue, failure))
        {
            // An empty service is made even on failure, so accessors that dereference svc still
            // work; started stays false and failure holds the reason.
            svc = std::make_unique<ContentService> (Catalogue {}, options.config);
            return;
        }
    }
    svc = std::make_unique<ContentService> (std::move (catalogue), options.config);
    started = svc->start (&failure);
    if (started && options.setEnvironment)
    {
        for (auto [name, value] : { std::pair<const char*, std::string> { "TAZU_SERVICE_URL", svc->baseUrl() },
                                    { "TAZU_VERSION_URL", svc->versionUrl() },
                                    { "TAZU_CA_FILE", caFile() } })
        {
            const char* old = std::getenv (name);
            // The old value is copied before setEnvironment can overwrite it. nullopt marks a
            // variable that was not set, which must later be removed rather than set to empty.
            savedEnvironment.push_back ({ name, old ? std::optional<std::string> (old) : std::nullopt });
            Host::setEnvironment (name, value);
        }
    }
}

TestService::~TestService()
{
    if (svc)
        svc->stop();
    for (auto& [name, value] : savedEnvironment)
        if (value)
            Host::setEnvironment (name, *value);
        else
            Host::unsetEnvironment (name);
}

std::string TestService::username() const
{
    for (auto& u : svc->catalogue().users)
        if (! u.locked)
            return u.username;
    return {};
}

std::string TestService::password() const
{
    // Uses the same order and test as username(), so the two belong to one account.
    for (auto& u : svc->catalogue().users)
        if (! u.locked)
            return u.password;
    return {};
}

std::string TestService::caFile() { return TAZU_SERVICE_CA_FILE; }
std::string TestService::signingPublicKeyHex() { return TAZU_SERVICE_SIGNING_PUBKEY_HEX; }
std::string TestService::demoCatalogueFolder() { return TAZU_SERVICE_DEMO_DIR; }
std::string TestService::fakeInstallerPath() { return TAZU_SERVICE_FAKE_INSTALLER; }

} // namespace TazuService
