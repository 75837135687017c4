#pragma once

#include "Catalogue.h"
#include "Faults.h"
#include "RequestLog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TazuService
{

/** Revisions of a product's files: an outdated installation has the previous one. */
constexpr int previousRevision = 0;
constexpr int currentRevision = 1;

/** How the served installer of a product (or of the application, id 0) is signed. */
enum class InstallerSignature
{
    valid, // signed with the test signing key (a Windows program: the test code-signing certificate)
    none, // no signature at all
    altered, // signed, then one byte of the payload changed
    wrongKey // signed with another key
};

/** One entry of a product's file list as the service lists it. */
struct ListedFile
{
    std::string name;
    uint64_t size = 0;
    uint32_t crc32c = 0;
    std::string mtime;
    int index = 0;
    std::string urlPath; // "/files/<id>/<index>"
    bool installer = false;
};

/** A crash upload as received. */
struct CrashUpload
{
    std::map<std::string, std::string> fields; // product, platform, version, userID, ...
    std::string fileName;
    std::string contentType;
    std::string data;
    std::string cookie;
};

struct ServiceConfig
{
    std::string certFile; // server certificate (PEM); default: the build's test PKI
    std::string keyFile; // its key
    std::string signingKeyFile; // Ed25519 key that signs installers
    std::string codeSigningCertFile; // certificate that signs Windows installers (Authenticode)
    std::string codeSigningKeyFile; // its key
    std::string codeSigningChainFile; // the certificates above it
    std::string fakeInstaller; // the built fake installer executable
    std::string host = "127.0.0.1";
    bool alsoIpv6 = true; // also listen on ::1 with the same port (best effort)
    int port = 0; // 0: a free port
    int threads = 160; // connection threads
    std::string crashFolder; // where crash uploads are written too; empty: memory only
    std::string fileBaseUrl; // base of file URLs in file lists; empty: this service
    bool printRequests = false; // one line per request on stdout (never bodies)
    bool plainHttp = false; // also serve the same routes over plain HTTP on another free port of host
};

/** The maker's web service, played locally over HTTPS for tests and the demo.
    start/stop from one thread; every other member may be called from any thread while
    the service runs (requests are served on the service's own threads). */
class ContentService
{
public:
    explicit ContentService (Catalogue catalogue, ServiceConfig config = {});
    ~ContentService();

    bool start (std::string* error = nullptr);
    void stop();
    bool isRunning() const;

    int port() const;
    std::string baseUrl() const; // "https://localhost:PORT"
    std::string versionUrl() const; // "https://127.0.0.1:PORT"
    /** "http://localhost:PORT" of the plain-HTTP listener (ServiceConfig::plainHttp); empty without one. */
    std::string plainBaseUrl() const;

    const Catalogue& catalogue() const;
    const ServiceConfig& config() const;

    // Accounts
    static constexpr const char* sessionCookie = "tazu_session";
    void setUserLocked (const std::string& username, bool locked);
    void setUserPassword (const std::string& username, const std::string& password);
    void expireSessions();
    /** A session for the account as a sign-in makes it: "tazu_session=<token>", empty for an
        unknown account (for tests that start signed in, e.g. with a prepared cookie jar). */
    std::string createSession (const std::string& username);
    size_t sessionCount() const;

    // Files
    std::vector<ListedFile> fileList (int productId, int revision = currentRevision);
    uint64_t totalLength (int productId);
    /** Body of one listed file (or of an auto-download by its name); empty when unknown. */
    std::string fileBody (int productId, const std::string& name, int revision = currentRevision);
    /** Path of a listed file's URL (for faults on one file); empty when unknown. */
    std::string fileUrlPath (int productId, const std::string& name);
    /** The served installer of a product (0: the application's own update installer). */
    std::string installerImage (int productId, int revision = currentRevision);
    void setInstallerSignature (int productId, InstallerSignature signature);
    void setInstallerBehaviour (int productId, const Json& behaviour); // merged over the catalogue's
    void setLatestAppVersion (const std::string& version);
    void setFileBaseUrl (const std::string& url);

    /** Writes every listed body under folder at its URL path (folder/files/<id>/<index>),
        so another server (nghttpd) can serve the same files; all products when ids is empty. */
    bool materialise (const std::string& folder, const std::vector<int>& ids = {}, std::string* error = nullptr);

    /** Writes a product's content files as an installation of that revision would have
        them (placeholders such as "$welko$" map to folders; the listed times are set). */
    bool writeInstalledFiles (int productId, const std::map<std::string, std::string>& placeholders, int revision = currentRevision, std::string* error = nullptr);

    /** Writes the plug-in files the product's installer of that revision would write. */
    bool writeInstalledPlugins (int productId, const std::string& vst2Folder, int revision = currentRevision);

    // Faults
    int addFault (Fault fault);
    void removeFault (int id);
    void clearFaults();

    // What clients sent
    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requestsTo (const std::string& pathPrefix) const;
    void clearRequests();
    std::vector<CrashUpload> crashUploads() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

/** -1, 0 or 1 as a is older than, equal to or newer than b ("1.2" equals "1.2.0"). */
int compareVersions (const std::string& a, const std::string& b);

} // namespace TazuService
