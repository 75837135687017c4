#pragma once

#include "Json.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TazuService
{

/** One file a product consists of. Its body is literal text or generated from a seed
    (Bodies); an installer's body is the fake installer built for the product. */
struct FileEntry
{
    std::string name; // with its placeholder, e.g. "$welko$/Presets/Bass.wks"
    uint64_t size = 0;
    std::string mtime; // ISO 8601
    bool literal = false;
    std::string text;
    bool installer = false;
    bool changed = false; // differs between the previous and the current revision
};

struct Product
{
    int id = 0;
    std::string familyKey;
    std::string category; // "main" or "exp"
    std::string version;
    std::string previousVersion; // the revision an outdated installation has
    std::string lastModification;
    std::string displayName;
    std::string description;
    bool expired = false;
    Json record = Json::object(); // the upper-case keys of the catalogue record
    std::vector<FileEntry> files;
    Json installer; // behaviour of the fake installer; null when the product has none
};

struct Family
{
    std::string key;
    std::string name;
    std::vector<std::string> categories;
    std::vector<int> products; // in catalogue order
};

struct User
{
    std::string username;
    std::string password;
    std::string firstname;
    std::string fullname;
    bool locked = false;
    bool ownsAll = true;
    std::set<int> owned;
};

struct AutoDownload
{
    FileEntry file; // name is the placeholder path the client writes to
};

/** The service's data: families, products, their files, accounts and the service-side
    lists. Loaded from a catalogue folder or generated; read-only once built. */
struct Catalogue
{
    std::vector<Family> families;
    std::map<int, Product> products;
    std::vector<User> users;
    std::vector<AutoDownload> autoDownloads;
    std::vector<std::string> deleteList;
    std::vector<std::string> renameList;
    std::string latestAppVersion = "3.1.8";
    Json appInstaller = Json::object(); // behaviour of the application's own installer
    std::map<std::string, std::string> versionHistories; // lower-case family key -> Markdown

    const Product* findProduct (int id) const;
    const User* findUser (const std::string& username) const; // ignores letter case
    bool owns (const User& user, int productId) const;

    /** Loads a catalogue folder (see service/README.md); false with a reason on error. */
    static bool load (const std::string& folder, Catalogue& out, std::string& error);

    struct GenerateOptions
    {
        int families = 50;
        int products = 5000;
        int files = 100000;
        uint64_t minFileSize = 1024;
        uint64_t maxFileSize = 40 * 1024;
        uint64_t seed = 1;
    };

    /** A large catalogue made procedurally (bodies are generated, nothing is written). */
    static Catalogue generate (const GenerateOptions& options);

    /** Fills the derived fields of every product (catalogue record, dates, logo links). */
    void finish();
};

/** Date helpers in UTC. */
std::string isoDateDaysAgo (int days); // "YYYY-MM-DD"
std::string isoTime (int64_t secondsSince1970); // "YYYY-MM-DDTHH:MM:SSZ"
int64_t parseIsoTime (const std::string& text); // 0 when unreadable

} // namespace TazuService
