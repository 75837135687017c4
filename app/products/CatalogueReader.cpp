/*
 * Turns the parsed catalogue JSON into product records, family by family, followed by the
 * automatic downloads, the delete list and the rename list. Reading is lenient: a missing or
 * mistyped member becomes a default or an empty list, and families or records with unusable names
 * are logged and skipped. Because a wrongly typed list simply reads as empty,
 * catalogueShapeProblem() exists as a separate check that puts such members into words;
 * parseCatalogue() doesn't call it.
 */
#include "CatalogueReader.h"

#include "Placeholders.h"
#include "ProductLog.h"

#include <DecimalText.h>
#include <JsonText.h>

namespace product
{
namespace
{
    namespace keys
    {
        // Built once, because making an Identifier looks its text up in JUCE's string pool, while
        // comparing two of them is only a pointer comparison.
        const juce::Identifier product_id ("PRODUCT_ID");
        const juce::Identifier family ("FAMILY");
        const juce::Identifier category ("CATEGORY");
        const juce::Identifier display_name ("DISPLAY_NAME");
        const juce::Identifier display_name_short ("DISPLAY_NAME_SHORT");
        const juce::Identifier version ("VERSION");
        const juce::Identifier min_win ("MIN_WIN");
        const juce::Identifier has_vst2 ("HAS_VST2");
        const juce::Identifier has_vst3 ("HAS_VST3");
        const juce::Identifier has_au ("HAS_AU");
        const juce::Identifier has_aax ("HAS_AAX");
        const juce::Identifier has_clap ("HAS_CLAP");
        const juce::Identifier has_content ("HAS_CONTENT");
        const juce::Identifier plugin_files ("PLUGIN_FILES");
        const juce::Identifier status ("STATUS");
        const juce::Identifier free ("FREE");
        const juce::Identifier logo ("LOGO");
        const juce::Identifier primary_color ("PRIMARY_COLOR");
        const juce::Identifier last_modification ("LAST_MODIFICATION");
        const juce::Identifier releasedate ("RELEASEDATE");
        const juce::Identifier payment_date ("PAYMENT_DATE");
        const juce::Identifier dorvo_logo ("DORVO_LOGO");
        const juce::Identifier dorvo_screenshot ("DORVO_SCREENSHOT");
        const juce::Identifier dorvo_description ("DORVO_DESCRIPTION");
        const juce::Identifier dorvo_requirements ("DORVO_REQUIREMENTS");
        const juce::Identifier dorvo_parents ("DORVO_PARENTS");
    } // namespace keys

    // Returns a pointer so that callers can tell a missing key from one holding null. It points
    // into the object and is valid only while that object lives unchanged.
    const juce::var* find (const juce::var& object, const juce::Identifier& key)
    {
        if (auto* obj = object.getDynamicObject())
            return obj->getProperties().getVarPointer (key);
        return nullptr;
    }

    juce::var member (const juce::var& object, const juce::Identifier& key)
    {
        if (auto* value = find (object, key))
            return *value;
        return {};
    }

    // The fallback stands in for a missing key only: a VERSION of null gives an empty text, not
    // "0.0.0".
    std::string text (const juce::var& object, const juce::Identifier& key, const char* fallback = "")
    {
        if (auto* value = find (object, key))
            return value->toString().toStdString();
        return fallback;
    }

    bool flag (const juce::var& object, const juce::Identifier& key, bool fallback)
    {
        if (auto* value = find (object, key))
            return Tazu::toBoolOr (*value, fallback);
        return fallback;
    }

    /** The leading decimal integer of the text, 0 when there is none or it lies outside
        int. */
    int decimalInt (const juce::String& text) { return Tazu::leadingInt (text).value_or (0); }

    // Anything but an array gives an empty list. An element without a leading number stays in the
    // list as 0, so ["12", "x"] becomes 12, 0.
    std::vector<int> idList (const juce::var& value)
    {
        std::vector<int> ids;
        if (auto* array = value.getArray())
            for (const auto& element : *array)
                ids.push_back (decimalInt (element.toString()));
        return ids;
    }

    // Goes through text, so the number 42 and the string "42" give the same id; a missing id
    // becomes 0.
    int readId (const juce::var& value) { return decimalInt (value.toString()); }

    juce::Colour readColour (const juce::String& textValue)
    {
        // The text is read as hexadecimal ARGB. "336699" has alpha 0 and is made opaque below,
        // while an empty text or "000000" gives 0 and so the grey; opaque black has to be written
        // "ff000000".
        const auto colour = juce::Colour::fromString (textValue);
        if (colour.getARGB() == 0)
            return juce::Colour (80, 82, 84);
        return colour.withAlpha ((juce::uint8) 255);
    }
} // namespace

// Accepts a name only if it can stand as a single path component: separators, a colon, control
// characters and the two relative folder names are refused. Spaces and non-ASCII letters pass.
bool isPlainName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

Info readProductInfo (const juce::var& object)
{
    Info info;
    info.id = readId (member (object, keys::product_id));
    info.family = text (object, keys::family);
    info.category = text (object, keys::category);
    // The underscore marks a space that must not break across lines: "Deep_Bass" is held with a
    // no-break space. The short name below keeps its underscores.
    info.displayName = juce::String::fromUTF8 (text (object, keys::display_name).c_str())
                           .replaceCharacter ('_', (juce::juce_wchar) 0x00a0);
    info.shortName = juce::String::fromUTF8 (text (object, keys::display_name_short).c_str());
    info.version = text (object, keys::version, "0.0.0");
    info.minWin = text (object, keys::min_win);
    info.hasVst2 = flag (object, keys::has_vst2, false);
    info.hasVst3 = flag (object, keys::has_vst3, false);
    info.hasAu = flag (object, keys::has_au, false);
    info.hasAax = flag (object, keys::has_aax, false);
    info.hasClap = flag (object, keys::has_clap, false);
    // The only flag that defaults to true: a record that doesn't mention content counts as having
    // some, which feeds into familyHasContent.
    info.hasContent = flag (object, keys::has_content, true);

    if (find (object, keys::plugin_files) != nullptr)
    {
        // Splits at commas, with no quote characters, so " a.vst3, ,b" ends up as "a.vst3" and
        // "b".
        info.pluginFiles.addTokens (member (object, keys::plugin_files).toString(), ",", {});
        info.pluginFiles.trim();
        info.pluginFiles.removeEmptyStrings();
    }

    // An exact, case-sensitive match; any other status text counts as released.
    info.inDevelopment = text (object, keys::status) == "IN DEVELOPMENT";
    info.isFree = flag (object, keys::free, false);
    info.logo = text (object, keys::logo);
    info.primaryColour = readColour (member (object, keys::primary_color).toString());
    info.lastModification = text (object, keys::last_modification);
    info.releaseDate = text (object, keys::releasedate);
    info.paymentDate = text (object, keys::payment_date);
    // A missing date or a zero date such as "0000-00-00" is replaced by the release date, which
    // therefore has to be read first.
    if (info.paymentDate.empty() || info.paymentDate.rfind ("0000-", 0) == 0)
        info.paymentDate = info.releaseDate;
    info.clientLogo = text (object, keys::dorvo_logo);
    info.clientScreenshot = text (object, keys::dorvo_screenshot);
    info.clientDescription = text (object, keys::dorvo_description);
    info.requirements = idList (member (object, keys::dorvo_requirements));
    info.parents = idList (member (object, keys::dorvo_parents));
    return info;
}

} // namespace product

product::Catalogue parseCatalogue (const juce::var& document)
{
    using namespace product;
    Catalogue catalogue;

    // A document that isn't an object becomes a void value; every lookup below then yields nothing
    // and the catalogue comes back empty.
    const auto root = document.getDynamicObject() != nullptr ? document : juce::var();
    auto get = [] (const juce::var& object, const juce::String& key) -> juce::var
    {
        // An Identifier must not be made from an empty string, so an empty key is looked up as
        // "_".
        if (auto* obj = object.getDynamicObject())
            return obj->getProperty (juce::Identifier (key.isEmpty() ? juce::String ("_") : key));
        return {};
    };
    auto has = [] (const juce::var& object, const juce::String& key)
    {
        if (auto* obj = object.getDynamicObject())
            return key.isNotEmpty() && obj->hasProperty (juce::Identifier (key));
        return false;
    };

    const auto familyNames = get (root, "familyNames");
    const auto categories = get (root, "categories");
    const auto data = get (root, "data");

    if (auto* families = get (root, "families").getArray())
    {
        // This list decides which families are read and in which order; products under a key that
        // isn't listed here are ignored.
        for (const auto& element : *families)
        {
            const auto key = element.toString();
            const auto name = has (familyNames, key) ? get (familyNames, key).toString() : juce::String();

            if (name.isEmpty())
            {
                productlog::write (key + " is missing a family name", productlog::error);
                continue;
            }
            // Key and name are both checked, since they may differ: the key finds the categories
            // and data, the name is what the catalogue keeps.
            if (! isPlainName (key) || ! isPlainName (name))
            {
                productlog::write ("Skipping family with an invalid name: \"" + key + "\" / \"" + name + "\"",
                                   productlog::error);
                continue;
            }
            // Compared in lower case, so a reserved word is caught however it is capitalised.
            if (isReservedPlaceholderKey (key.toLowerCase()) || isReservedPlaceholderKey (name.toLowerCase()))
            {
                productlog::write ("Skipping family with a reserved name: \"" + key + "\" / \"" + name + "\"",
                                   productlog::error);
                continue;
            }
            if (! name.equalsIgnoreCase (key))
                productlog::write ("Family name " + name + " differs from its key " + key, productlog::warn);

            catalogue.families.push_back (name);

            const auto familyCategories = get (categories, key);
            auto* categoryList = familyCategories.getArray();
            if (categoryList == nullptr)
            {
                // A family without a category list is still kept, with no products, and is assumed
                // to have content.
                catalogue.familyHasContent[name] = true;
                continue;
            }

            int read = 0;
            bool anyContent = false;
            for (const auto& category : *categoryList)
            {
                // Records sit two levels down, under the family key and then the category. A
                // category without an array there is passed over without a log line.
                const auto records = get (get (data, key), category.toString());
                auto* recordList = records.getArray();
                if (recordList == nullptr)
                    continue;

                for (const auto& record : *recordList)
                {
                    auto info = readProductInfo (record);
                    // The record's own family may be empty, but one that is given must be a plain
                    // name. Only this record is dropped, and it doesn't count towards read or
                    // anyContent.
                    if (! info.family.empty() && ! isPlainName (info.familyKey()))
                    {
                        productlog::write ("Skipping product " + juce::String (info.id)
                                               + " with an invalid family name: \""
                                               + info.familyKey() + "\"",
                                           productlog::error);
                        continue;
                    }
                    // Taken from the catalogue's list of names, so all products of a family share
                    // it whatever their own family field says.
                    info.familyName = name.toStdString();
                    anyContent = anyContent || info.hasContent;
                    ++read;
                    catalogue.products.push_back (std::move (info));
                }
            }
            // False only when records were accepted and none has content: two records without
            // content give false, one with content gives true, and no accepted records at all give
            // true.
            catalogue.familyHasContent[name] = read == 0 || anyContent;
        }
    }

    if (auto* autoDownloads = get (root, "auto-downloads").getArray())
        for (const auto& entry : *autoDownloads)
            catalogue.autoDownloads.emplace_back (get (entry, "NAME").toString(), get (entry, "URL").toString());

    if (auto* deleteList = get (root, "delete-list").getArray())
        for (const auto& entry : *deleteList)
            catalogue.deleteList.add (entry.toString());

    if (auto* renameList = get (root, "rename-list").getArray())
    {
        for (const auto& entry : *renameList)
        {
            const auto line = entry.toString();
            // Splits at the first separator: in "old.wav > new.wav" it is found at 7, so the parts
            // are characters 0 to 6 and everything from 10 on. A line without it is dropped
            // silently.
            const auto split = line.indexOf (" > ");
            if (split >= 0)
                catalogue.renameList.emplace_back (line.substring (0, split), line.substring (split + 3));
        }
    }

    return catalogue;
}

// Returns an empty string when the shape is right, otherwise one text naming every mistyped
// member, for instance "families" given as an object together with "data" given as an array.
juce::String catalogueShapeProblem (const juce::var& document)
{
    auto* root = document.getDynamicObject();
    if (root == nullptr)
        return "the reply is not a JSON object";

    struct Member
    {
        const char* name;
        bool isArray;
    };
    static const Member members[] = { { "families", true }, { "familyNames", false }, { "categories", false }, { "data", false }, { "auto-downloads", true }, { "delete-list", true }, { "rename-list", true } };
    juce::StringArray wrong;
    for (const auto& m : members)
    {
        // Absent members are accepted, as parseCatalogue() reads them as empty; one that is
        // present but null is reported.
        if (! root->hasProperty (m.name))
            continue;
        const auto value = root->getProperty (m.name);
        if (m.isArray ? ! value.isArray() : value.getDynamicObject() == nullptr)
            wrong.add (juce::String ("\"") + m.name + "\" is not " + (m.isArray ? "an array" : "an object"));
    }
    return wrong.joinIntoString (", ");
}
