#pragma once

#include "lib/ContentService.h"

#include <optional>
#include <string>
#include <vector>

namespace TazuService
{

/** Runs the content service for a test: starts it on a free port with a catalogue and,
    unless told otherwise, points this process at it through the environment variables
    that test builds of the application read: TAZU_SERVICE_URL (https://localhost:PORT),
    TAZU_VERSION_URL (https://127.0.0.1:PORT) and TAZU_CA_FILE (the test CA). The previous
    values come back when the object goes. Create and destroy it on one thread. */
class TestService
{
public:
    struct Options
    {
        std::string catalogueFolder; // empty: the demo catalogue
        std::optional<Catalogue> catalogue; // used instead of a folder when set
        bool setEnvironment = true;
        ServiceConfig config;
    };

    TestService();
    explicit TestService (Options options);
    ~TestService();

    bool ok() const { return started; }
    const std::string& error() const { return failure; }

    ContentService& service() { return *svc; }
    ContentService* operator->() { return svc.get(); }

    int port() const { return svc->port(); }
    std::string baseUrl() const { return svc->baseUrl(); }
    std::string versionUrl() const { return svc->versionUrl(); }

    /** The first unlocked account of the catalogue. */
    std::string username() const;
    std::string password() const;

    static std::string caFile();
    static std::string signingPublicKeyHex();
    static std::string demoCatalogueFolder();
    static std::string fakeInstallerPath();

private:
    std::unique_ptr<ContentService> svc;
    bool started = false;
    std::string failure;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;

    TestService (const TestService&) = delete;
    TestService& operator= (const TestService&) = delete;
};

} // namespace TazuService
