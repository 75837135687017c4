/*
 * Builds the product catalogue, either from a folder of JSON files or from counts and a seed. load
 * reads service.json, then the families in path order, then the version histories; its helpers
 * each turn one JSON element into structures and hand a reason back through error. Families refer
 * to products by id and the products sit in one shared map, so an id may occur only once in the
 * whole catalogue. Both routes end in finish, which derives the record fields from the completed
 * products and their file lists.
 */
#include "Catalogue.h"
#include "Bodies.h"
#include "ServiceHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TazuService
{

namespace fs = std::filesystem;

namespace
{
    constexpr int64_t defaultFilesTime = 1767225600; // 2026-01-01T00:00:00Z
    // A fixed stamp keeps the artwork links the same from one run to the next.
    constexpr int64_t logoStamp = 1767225600;

    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7f can be where char is signed.
    std::string lower (std::string s)
    {
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c)
                        { return (char) std::tolower (c); });
        return s;
    }

    // Makes a name fit for a link: a run of other characters becomes one dash, with none at either
    // end. "Tazu Pack: 2!" gives "tazu-pack-2", and a name without letters or digits gives
    // "product".
    std::string slug (const std::string& s)
    {
        std::string out;
        for (unsigned char c : s)
            if (std::isalnum (c))
                out += (char) std::tolower (c);
            else if (! out.empty() && out.back() != '-')
                out += '-';
        while (! out.empty() && out.back() == '-')
            out.pop_back();
        return out.empty() ? "product" : out;
    }

    bool readText (const fs::path& path, std::string& out)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            return false;
        std::ostringstream ss;
        ss << in.rdbuf();
        out = ss.str();
        return true;
    }

    // Tells record fields from settings by the absence of lower-case letters: PRODUCT_ID passes,
    // previousVersion does not. Digits and underscores are allowed.
    bool isUpperKey (const std::string& key)
    {
        return ! key.empty() && std::none_of (key.begin(), key.end(), [] (unsigned char c)
                                              { return std::islower (c); });
    }

    /** Expands one "files" element into entries; false with a reason on bad input. */
    bool readFiles (const Json& list, Product& p, int64_t filesTime, std::string& error)
    {
        // A missing list arrives here as null and means no files, while another type that is not
        // an array is an error.
        if (list.is_null())
            return true;
        if (! list.is_array())
        {
            error = "product " + std::to_string (p.id) + ": \"files\" is not an array";
            return false;
        }
        for (auto& f : list)
        {
            FileEntry e;
            e.mtime = JsonRead::string (f, "mtime", isoTime (filesTime));
            // A pattern stands for count numbered files that share the time set above; a count of
            // zero or less yields none.
            if (auto* pattern = JsonRead::member (f, "pattern"); pattern != nullptr && pattern->is_string())
            {
                auto count = JsonRead::integer (f, "count", 1);
                auto minSize = (uint64_t) std::max<long long> (0, JsonRead::integer (f, "minSize", 1024));
                // The upper limit is raised to the lower one where needed, so the range below is
                // never negative.
                auto maxSize = (uint64_t) std::max<long long> ((long long) minSize, JsonRead::integer (f, "maxSize", (long long) minSize));
                auto text = pattern->get<std::string>();
                auto at = text.find ("{n}");
                int width = (int) std::to_string (count).size();
                for (long long n = 1; n <= count; ++n)
                {
                    std::string num = std::to_string (n);
                    // Numbers are padded to the width of the count, at least two digits: a count
                    // of 3 gives 01 to 03, a count of 120 gives 001 to 120.
                    if ((int) num.size() < std::max (2, width))
                        num.insert (0, (size_t) (std::max (2, width) - (int) num.size()), '0');
                    FileEntry g = e;
                    // A pattern without {n} gets the number appended after a space, which keeps
                    // the names distinct.
                    g.name = at == std::string::npos ? text + " " + num : text.substr (0, at) + num + text.substr (at + 3);
                    // The size comes from a hash of name and product id, so it is the same on each
                    // load. The + 1 makes both limits reachable: 1000 to 1003 takes the hash
                    // modulo 4.
                    auto h = Bodies::mix (Bodies::hash (g.name) ^ (uint64_t) p.id);
                    g.size = minSize + (maxSize > minSize ? h % (maxSize - minSize + 1) : 0);
                    p.files.push_back (g);
                }
                continue;
            }
            e.name = JsonRead::string (f, "name");
            if (e.name.empty() || e.name[0] != '$')
            {
                error = "product " + std::to_string (p.id) + ": file without a placeholder name";
                return false;
            }
            if (auto* t = JsonRead::member (f, "text"); t != nullptr && t->is_string())
            {
                // Literal files take their size from the text; a "size" member beside it is not
                // read.
                e.literal = true;
                e.text = t->get<std::string>();
                e.size = e.text.size();
            }
            else
            {
                e.size = (uint64_t) std::max<long long> (0, JsonRead::integer (f, "size", 1024));
            }
            p.files.push_back (e);
        }
        return true;
    }

    // Reads one product and leaves the defaults that depend on the finished file list to finish.
    // It returns false at the first error, with p partly filled, so the caller must drop p then.
    bool readProduct (const Json& j, const Family& family, Product& p, std::string& error)
    {
        if (! j.is_object())
        {
            error = "family " + family.key + ": a product is not an object";
            return false;
        }
        // Upper-case members are copied to the record as they are, before the settings are read,
        // so the relative dates below can replace a copied date.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (isUpperKey (it.key()))
                p.record[it.key()] = it.value();

        p.id = (int) JsonRead::integer (j, "PRODUCT_ID", 0);
        if (p.id <= 0)
        {
            error = "family " + family.key + ": product without a PRODUCT_ID";
            return false;
        }
        p.familyKey = family.key;
        p.category = JsonRead::string (j, "CATEGORY");
        if (p.category.empty())
        {
            error = "product " + std::to_string (p.id) + ": no CATEGORY";
            return false;
        }
        p.version = JsonRead::string (j, "VERSION", "1.0.0");
        p.displayName = JsonRead::string (j, "DISPLAY_NAME", "Product " + std::to_string (p.id));
        p.lastModification = JsonRead::string (j, "LAST_MODIFICATION");
        p.previousVersion = JsonRead::string (j, "previousVersion");
        p.description = JsonRead::string (j, "description", p.displayName + " by Tazu.");
        p.expired = JsonRead::boolean (j, "expired", false);

        if (auto days = JsonRead::member (j, "purchasedDaysAgo"); days != nullptr && days->is_number())
            p.record["PAYMENT_DATE"] = isoDateDaysAgo (days->get<int>());
        if (auto days = JsonRead::member (j, "releasedDaysAgo"); days != nullptr && days->is_number())
            p.record["RELEASEDATE"] = isoDateDaysAgo (days->get<int>());

        int64_t filesTime = defaultFilesTime;
        if (auto t = parseIsoTime (JsonRead::string (j, "filesTime")); t > 0)
            filesTime = t;
        // A shared null value stands in for a missing "files" member, because readFiles takes a
        // reference.
        static const Json none;
        auto* files = JsonRead::member (j, "files");
        if (! readFiles (files ? *files : none, p, filesTime, error))
            return false;

        if (auto* inst = JsonRead::member (j, "installer"); inst != nullptr && inst->is_object())
        {
            p.installer = *inst;
            FileEntry e;
            e.name = JsonRead::string (*inst, "name", "$tmp$/" + p.displayName + " Setup.exe");
            e.installer = true;
            e.mtime = isoTime (filesTime);
            e.changed = true;
            // The installer goes in front of the other files, and before the changed marks are
            // set, so that "changedFiles" can name it too.
            p.files.insert (p.files.begin(), e);
        }

        // Names are compared exactly, and one that matches no file is ignored.
        if (auto* changed = JsonRead::member (j, "changedFiles"); changed != nullptr && changed->is_array())
            for (auto& name : *changed)
                for (auto& f : p.files)
                    if (name.is_string() && f.name == name.get<std::string>())
                        f.changed = true;
        // Marks the first n files that are not installers. The installer test comes first, so an
        // installer does not use up the count, but a file already marked by name does.
        if (auto n = JsonRead::integer (j, "changedCount", 0); n > 0)
            for (auto& f : p.files)
                if (! f.installer && n-- > 0)
                    f.changed = true;
        return true;
    }

    // Adds a family to the catalogue only once all its products are read. Products read before an
    // error stay in the map, so a failed catalogue must not be used.
    bool readFamily (const Json& j, Catalogue& c, std::string& error)
    {
        Family f;
        f.key = JsonRead::string (j, "key");
        f.name = JsonRead::string (j, "name", f.key);
        if (f.key.empty())
        {
            error = "a family without \"key\"";
            return false;
        }
        if (auto* cats = JsonRead::member (j, "categories"); cats != nullptr && cats->is_array())
            for (auto& cat : *cats)
                if (cat.is_string())
                    f.categories.push_back (cat.get<std::string>());
        // An absent list, an empty one and one without strings all fall back to the two standard
        // categories.
        if (f.categories.empty())
            f.categories = { "main", "exp" };

        auto colour = JsonRead::string (j, "primaryColor");
        if (auto* products = JsonRead::member (j, "products"); products != nullptr && products->is_array())
        {
            for (auto& pj : *products)
            {
                Product p;
                if (! readProduct (pj, f, p, error))
                    return false;
                // Tested explicitly because emplace would silently keep the earlier product and
                // drop this one.
                if (c.products.count (p.id) != 0)
                {
                    error = "product id " + std::to_string (p.id) + " is used twice";
                    return false;
                }
                // The family's colour is only a default; a product's own PRIMARY_COLOR wins.
                if (! colour.empty() && ! p.record.contains ("PRIMARY_COLOR"))
                    p.record["PRIMARY_COLOR"] = colour;
                f.products.push_back (p.id);
                c.products.emplace (p.id, std::move (p));
            }
        }
        c.families.push_back (std::move (f));
        return true;
    }

    void readUsers (const Json& j, Catalogue& c)
    {
        if (! j.is_array())
            return;
        for (auto& u : j)
        {
            User user;
            user.username = JsonRead::string (u, "username");
            // An entry without a username is skipped rather than reported, since a login could not
            // find it.
            if (user.username.empty())
                continue;
            user.password = JsonRead::string (u, "password");
            user.firstname = JsonRead::string (u, "firstname", user.username);
            user.fullname = JsonRead::string (u, "fullname", user.firstname);
            user.locked = JsonRead::boolean (u, "locked", false);
            // The mere presence of the array ends blanket ownership, so an empty "owns" describes
            // a user who owns nothing.
            if (auto* owns = JsonRead::member (u, "owns"); owns != nullptr && owns->is_array())
            {
                user.ownsAll = false;
                for (auto& id : *owns)
                    if (id.is_number_integer())
                        user.owned.insert (id.get<int>());
            }
            c.users.push_back (user);
        }
    }
} // namespace

// The pointer refers into the catalogue's own map and is valid only as long as that entry exists.
// Null means an unknown id.
const Product* Catalogue::findProduct (int id) const
{
    auto it = products.find (id);
    return it == products.end() ? nullptr : &it->second;
}

// Usernames match regardless of letter case. If two entries differ only in case, the first one
// listed wins.
const User* Catalogue::findUser (const std::string& username) const
{
    auto wanted = lower (username);
    for (auto& u : users)
        if (lower (u.username) == wanted)
            return &u;
    return nullptr;
}

// The catalogue check comes first, so even a user who owns everything does not own an id that does
// not exist.
bool Catalogue::owns (const User& user, int productId) const
{
    return products.count (productId) != 0 && (user.ownsAll || user.owned.count (productId) != 0);
}

// Fills each record from the parsed members. Fields assigned outright overwrite what the JSON put
// there, so the record cannot disagree with the members; those guarded by contains are defaults
// that a catalogue can override.
void Catalogue::finish()
{
    for (auto& [id, p] : products)
    {
        auto& r = p.record;
        r["PRODUCT_ID"] = p.id;
        if (! r.contains ("FAMILY"))
            r["FAMILY"] = p.familyKey;
        r["CATEGORY"] = p.category;
        r["VERSION"] = p.version;
        r["DISPLAY_NAME"] = p.displayName;
        // The fallback follows the version, "rev-1.0.0" for 1.0.0, so a version change also
        // changes the modification mark.
        if (p.lastModification.empty())
            p.lastModification = "rev-" + p.version;
        r["LAST_MODIFICATION"] = p.lastModification;
        // Artwork links: the client caches them by the name between the id and the stamp.
        const auto art = "/logos/" + std::to_string (p.id) + "_" + slug (p.displayName);
        // Product 42 called "Tazu Pack" gets the logo link /logos/42_tazu-pack_1767225600.png.
        const auto stamp = "_" + std::to_string (logoStamp);
        if (! r.contains ("LOGO"))
            r["LOGO"] = art + stamp + ".png";
        if (! r.contains ("DORVO_LOGO"))
            r["DORVO_LOGO"] = art + "-wordmark" + stamp + ".svg";
        if (! r.contains ("DORVO_SCREENSHOT") && p.category == "main")
            r["DORVO_SCREENSHOT"] = art + "-screen" + stamp + ".png";
        if (! r.contains ("RELEASEDATE"))
            r["RELEASEDATE"] = isoDateDaysAgo (400);
        if (! r.contains ("DORVO_DESCRIPTION"))
            r["DORVO_DESCRIPTION"] = p.description;
        // An installer alone does not count as content; at least one other file is needed.
        if (! r.contains ("HAS_CONTENT"))
            r["HAS_CONTENT"] = std::any_of (p.files.begin(), p.files.end(), [] (auto& f)
                                            { return ! f.installer; });
    }
}

// Clears out before reading, so nothing from an earlier load survives. On false, error holds the
// reason and out may be partly filled.
bool Catalogue::load (const std::string& folder, Catalogue& out, std::string& error)
{
    out = Catalogue();
    fs::path root (folder);
    std::error_code ec;
    if (! fs::is_directory (root, ec))
    {
        error = "not a catalogue folder: " + folder;
        return false;
    }

    std::string text;
    // service.json is optional: without it the defaults of a new Catalogue stand and the families
    // are still read.
    if (readText (root / "service.json", text))
    {
        auto j = JsonRead::parse (text);
        if (j.is_discarded() || ! j.is_object())
        {
            error = "service.json is not a JSON object";
            return false;
        }
        static const Json none;
        // A missing key yields a reference to a shared null value, so the type tests below need no
        // pointer checks.
        auto get = [&] (const char* k) -> const Json&
        { auto* m = JsonRead::member (j, k); return m ? *m : none; };
        readUsers (get ("users"), out);
        if (auto& app = get ("application"); app.is_object())
        {
            out.latestAppVersion = JsonRead::string (app, "latestVersion", out.latestAppVersion);
            if (auto* inst = JsonRead::member (app, "installer"); inst != nullptr && inst->is_object())
                out.appInstaller = *inst;
        }
        if (auto& list = get ("autoDownloads"); list.is_array())
        {
            // readFiles needs a product to fill, so a temporary one collects the entries, and each
            // then becomes a group of its own.
            Product holder;
            if (! readFiles (list, holder, defaultFilesTime, error))
                return false;
            for (auto& f : holder.files)
                out.autoDownloads.push_back ({ f });
        }
        for (auto* key : { "deleteList", "renameList" })
            if (auto& list = get (key); list.is_array())
                for (auto& s : list)
                    if (s.is_string())
                        (std::string (key) == "deleteList" ? out.deleteList : out.renameList).push_back (s.get<std::string>());
    }

    std::vector<fs::path> familyFiles;
    // The error code form of the iterator gives an empty range when the folder is missing, so a
    // catalogue without families loads.
    for (auto& entry : fs::directory_iterator (root / "families", ec))
        if (entry.path().extension() == ".json")
            familyFiles.push_back (entry.path());
    // Directory order is unspecified; sorting makes the family order, and which file a duplicate
    // id is blamed on, repeatable.
    std::sort (familyFiles.begin(), familyFiles.end());
    for (auto& path : familyFiles)
    {
        if (! readText (path, text))
        {
            error = "cannot read " + path.string();
            return false;
        }
        auto j = JsonRead::parse (text);
        if (j.is_discarded() || ! j.is_object())
        {
            error = path.filename().string() + " is not a JSON object";
            return false;
        }
        if (! readFamily (j, out, error))
        {
            error = path.filename().string() + ": " + error;
            return false;
        }
    }

    // Histories are keyed by the lower-case file name without its extension, so Abc.md is found
    // under "abc". Files that cannot be read are left out without an error.
    for (auto& entry : fs::directory_iterator (root / "versions", ec))
        if (entry.path().extension() == ".md" && readText (entry.path(), text))
            out.versionHistories[lower (entry.path().stem().string())] = text;

    out.finish();
    return true;
}

// Builds a synthetic catalogue whose names, ids and sizes depend only on the options. The payment
// and release dates are counted back from today and so move with the clock.
Catalogue Catalogue::generate (const GenerateOptions& o)
{
    Catalogue c;
    const int familyCount = std::max (1, o.families);
    // At least one product per family keeps both divisors below above zero and gives each family a
    // main product.
    const int productCount = std::max (familyCount, o.products);
    const int fileCount = std::max (0, o.files);
    int nextId = 500000;

    for (int fi = 0; fi < familyCount; ++fi)
    {
        // The family name is the one the application makes the family's folders and
        // placeholder from, so it is the key in other letter case, as in the demo.
        char key[32], name[32], label[32];
        std::snprintf (key, sizeof (key), "GEN%02d", fi + 1);
        std::snprintf (name, sizeof (name), "Gen%02d", fi + 1);
        std::snprintf (label, sizeof (label), "Generated %02d", fi + 1);
        Family f { key, name, { "main", "exp" }, {} };
        // The remainder goes to the first families: 10 products in 3 families make 4, 3 and 3.
        const int inFamily = productCount / familyCount + (fi < productCount % familyCount ? 1 : 0);
        for (int pi = 0; pi < inFamily; ++pi)
        {
            Product p;
            p.id = nextId++;
            p.familyKey = key;
            p.category = pi == 0 ? "main" : "exp";
            p.version = "1." + std::to_string (pi % 10) + ".0";
            p.displayName = std::string (label) + (pi == 0 ? "" : " Pack " + std::to_string (pi));
            p.description = "Generated product.";
            // The first product of a family is its main one and carries the plug-in fields and the
            // installer; the rest are expansion packs.
            if (pi == 0)
            {
                p.record["HAS_VST2"] = true;
                p.record["HAS_VST3"] = true;
                p.record["PLUGIN_FILES"] = std::string ("Gen") + std::to_string (fi + 1);
                p.installer = Json::object();
                FileEntry e;
                e.name = "$tmp$/" + p.displayName + " Setup.exe";
                e.installer = true;
                e.mtime = isoTime (defaultFilesTime);
                p.files.push_back (e);
            }
            // The index runs across all families, so leftover files go to the first products
            // overall: 10 files for 4 products make 3, 3, 2 and 2.
            const int index = p.id - 500000;
            const int n = fileCount / productCount + (index < fileCount % productCount ? 1 : 0);
            for (int k = 0; k < n; ++k)
            {
                FileEntry e;
                e.name = "$" + lower (key) + "$/" + p.displayName + "/File " + std::to_string (k + 1) + ".bin";
                // Seed, product id and file number all enter the hash, so another seed changes the
                // sizes but not the names.
                auto h = Bodies::mix (o.seed ^ ((uint64_t) p.id << 24) ^ (uint64_t) k);
                e.size = o.minFileSize + (o.maxFileSize > o.minFileSize ? h % (o.maxFileSize - o.minFileSize + 1) : 0);
                // Each further file of a product is one second newer than the one before.
                e.mtime = isoTime (defaultFilesTime + k);
                p.files.push_back (e);
            }
            p.record["FREE"] = (p.id % 7) == 0;
            p.record["PAYMENT_DATE"] = isoDateDaysAgo ((p.id * 13) % 400);
            f.products.push_back (p.id);
            c.products.emplace (p.id, std::move (p));
        }
        c.families.push_back (std::move (f));
    }
    User demo;
    demo.username = "demo@dorvo.example";
    demo.password = "demo-password";
    demo.firstname = "Demo";
    demo.fullname = "Demo User";
    c.users.push_back (demo);
    c.finish();
    return c;
}

// Steps back in whole 86400-second days from the current moment and formats the date in UTC, so
// the local time zone has no effect.
std::string isoDateDaysAgo (int days)
{
    std::time_t t = std::time (nullptr) - (std::time_t) days * 86400;
    const std::tm tm = Host::utcTime (t);
    char buf[16];
    std::strftime (buf, sizeof (buf), "%Y-%m-%d", &tm);
    return buf;
}

std::string isoTime (int64_t seconds)
{
    std::time_t t = (std::time_t) seconds;
    const std::tm tm = Host::utcTime (t);
    char buf[32];
    std::strftime (buf, sizeof (buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Accepts a date alone, taken as midnight, or a date with full time, both read as UTC; text after
// the seconds is ignored. Other text gives 0, which readProduct takes as no time given.
int64_t parseIsoTime (const std::string& text)
{
    std::tm tm {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    int n = std::sscanf (text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    // sscanf returns how many fields it filled, so "2026-01-01T12:30" stops at 5 and is refused.
    if (n != 3 && n != 6)
        return 0;
    // tm counts years from 1900 and months from 0: 2026-01-01 becomes year 126, month 0, day 1.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return (int64_t) Host::fromUtcTime (tm);
}

} // namespace TazuService
