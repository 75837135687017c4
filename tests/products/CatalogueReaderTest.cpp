/*
 * Turns catalogue replies, written as JSON text, into product::Catalogue values and checks the
 * families, product records and instruction lists that come out. Most tests parse through read();
 * the table of field rules goes through readOne(), which wraps a single product in a one-family
 * reply. Tests that expect log lines create a LogWatch before they parse, because the messages
 * come from the parse itself. The remaining tests cover the name check, the shape check of a whole
 * reply and the defaults of a product::Info and product::Instance made without a reply.
 */
#include <LogWatch.h>

#include <CatalogueReader.h>
#include <JsonText.h>
#include <ProductInstance.h>
#include <Utf8Text.h>

#include <gtest/gtest.h>

namespace
{
// Text that is not JSON becomes a void var in juce::JSON::parse and still goes on to
// parseCatalogue, so tests can use this for broken replies too.
product::Catalogue read (const juce::String& json)
{
    return parseCatalogue (juce::JSON::parse (json));
}

/** One family "welko" with one product object given as JSON text. */
product::Info readOne (const juce::String& productJson)
{
    // The product text goes in unquoted, so a case may pass any JSON value, even a bare string.
    // The wrapper supplies the family name, which is why the cases expect "Welko" although no
    // product states it.
    const auto catalogue = read (R"({"families":["welko"],"familyNames":{"welko":"Welko"},
        "categories":{"welko":["main"]},"data":{"welko":{"main":[)"
                                 + productJson + "]}}}");
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one. The next line therefore has to handle an empty list itself before
    // calling front().
    EXPECT_EQ (catalogue.products.size(), 1u);
    return catalogue.products.empty() ? product::Info() : catalogue.products.front();
}
} // namespace

TEST (ProductRecords, FieldsFollowTheCatalogueRules)
{
    struct Case
    {
        const char* json;
        // The lambdas in the table take auto&, which becomes a reference to const product::Info,
        // so a check cannot change the record.
        std::function<void (const product::Info&)> check;
    };

    // Each entry is one product and what must be read from it. Several entries work as pairs
    // around a rule: PAYMENT_DATE, for example, gives way to RELEASEDATE when it is empty or all
    // zeros, but wins when it holds a real date.
    const Case cases[] = {
        { R"({"PRODUCT_ID":"230447"})", [] (auto& i)
          { EXPECT_EQ (i.id, 230447); } },
        { R"({"PRODUCT_ID":230447})", [] (auto& i)
          { EXPECT_EQ (i.id, 230447); } },
        { R"({"PRODUCT_ID":"abc"})", [] (auto& i)
          { EXPECT_EQ (i.id, 0); } },
        // Beyond int: no id (atoi cut them to int).
        { R"({"PRODUCT_ID":"2147483648","DORVO_REQUIREMENTS":["99999999999",-2147483648," 7x"]})", [] (auto& i)
          {
              // 2147483648 is one above the largest int, so the id becomes 0 instead of wrapping
              // round to a negative number. In the list -2147483648 just fits and is kept, while "
              // 7x" gives 7 from its leading digits.
              EXPECT_EQ (i.id, 0);
              EXPECT_EQ (i.requirements, (std::vector<int> { 0, std::numeric_limits<int>::min(), 7 }));
          } },
        { R"({"PRODUCT_ID":" -12"})", [] (auto& i)
          { EXPECT_EQ (i.id, -12); } },
        { R"({})", [] (auto& i)
          {
              // An object without any keys still makes a record; each missing field gets a
              // fallback value, and HAS_CONTENT is the flag that falls back to true.
              EXPECT_EQ (i.id, 0);
              EXPECT_EQ (i.version, "0.0.0");
              EXPECT_TRUE (i.hasContent);
              EXPECT_FALSE (i.hasVst3);
              // The same grey is expected for "000000" below, so black counts as no colour given.
              // Of the eight digits in "00FF8800" the last six are the colour: FF, 88, 00 is 255,
              // 136, 0, and it is opaque.
              EXPECT_EQ (i.primaryColour, juce::Colour (80, 82, 84));
              EXPECT_EQ (i.familyName, "Welko");
              EXPECT_TRUE (i.pluginFiles.isEmpty());
          } },
        { R"({"DISPLAY_NAME":"Welko_Bass"})", [] (auto& i)
          {
              // The underscore becomes a no-break space (U+00A0), not an ordinary one.
              EXPECT_EQ (i.displayName, juce::String ("Welko") + juce::String::charToString (0x00a0) + "Bass");
              EXPECT_FALSE (i.displayName.containsChar ('_'));
          } },
        { R"({"PLUGIN_FILES":"  Welko4 , ,Welko4 FX ,"})", [] (auto& i)
          {
              // The text splits at commas into four pieces; each is trimmed and the two blank ones
              // are dropped. The space inside "Welko4 FX" stays. ASSERT protects the index reads
              // below and leaves just this lambda.
              ASSERT_EQ (i.pluginFiles.size(), 2);
              EXPECT_EQ (i.pluginFiles[0], "Welko4");
              EXPECT_EQ (i.pluginFiles[1], "Welko4 FX");
          } },
        { R"({"STATUS":"IN DEVELOPMENT"})", [] (auto& i)
          { EXPECT_TRUE (i.inDevelopment); } },
        { R"({"STATUS":"in development"})", [] (auto& i)
          { EXPECT_FALSE (i.inDevelopment); } },
        { R"({"PRIMARY_COLOR":"000000"})", [] (auto& i)
          { EXPECT_EQ (i.primaryColour, juce::Colour (80, 82, 84)); } },
        { R"({"PRIMARY_COLOR":"FF0000"})", [] (auto& i)
          { EXPECT_EQ (i.primaryColour, juce::Colour (255, 0, 0)); } },
        { R"({"PRIMARY_COLOR":"00FF8800"})", [] (auto& i)
          { EXPECT_EQ (i.primaryColour, juce::Colour (255, 136, 0)); } },
        { R"({"PAYMENT_DATE":"0000-00-00","RELEASEDATE":"2024-03-01"})", [] (auto& i)
          { EXPECT_EQ (i.paymentDate, "2024-03-01"); } },
        { R"({"PAYMENT_DATE":"","RELEASEDATE":"2024-03-01"})", [] (auto& i)
          { EXPECT_EQ (i.paymentDate, "2024-03-01"); } },
        { R"({"PAYMENT_DATE":"2025-01-02","RELEASEDATE":"2024-03-01"})", [] (auto& i)
          { EXPECT_EQ (i.paymentDate, "2025-01-02"); } },
        { R"({"HAS_VST2":1,"HAS_VST3":true,"HAS_AAX":0,"FREE":false,"HAS_CONTENT":false})", [] (auto& i)
          {
              EXPECT_TRUE (i.hasVst2);
              EXPECT_TRUE (i.hasVst3);
              EXPECT_FALSE (i.hasAax);
              EXPECT_FALSE (i.isFree);
              EXPECT_FALSE (i.hasContent);
          } },
        // Flags in text read as juce::var reads them, but a number beyond int is no flag:
        // "4294967296" read as 0.
        { R"({"HAS_VST2":"1","HAS_VST3":" yes ","HAS_AAX":"4294967296","HAS_CONTENT":"4294967296","FREE":"-2147483648"})", [] (auto& i)
          {
              // The same oversized text gives false for HAS_AAX and true for HAS_CONTENT: an
              // unreadable flag is treated like a missing one. -2147483648 still fits an int and
              // is not zero, so FREE is true.
              EXPECT_TRUE (i.hasVst2);
              EXPECT_TRUE (i.hasVst3);
              EXPECT_FALSE (i.hasAax);
              EXPECT_TRUE (i.hasContent);
              EXPECT_TRUE (i.isFree);
          } },
        { R"({"VERSION":4.5,"LAST_MODIFICATION":12345})", [] (auto& i)
          {
              EXPECT_EQ (i.version, "4.5");
              EXPECT_EQ (i.lastModification, "12345");
          } },
        { R"({"DORVO_REQUIREMENTS":[1,"2",3],"DORVO_PARENTS":"7"})", [] (auto& i)
          {
              // Numbers and numeric text may be mixed in a list. DORVO_PARENTS is text instead of
              // an array and gives an empty list, not a list with 7 in it.
              EXPECT_EQ (i.requirements, (std::vector<int> { 1, 2, 3 }));
              EXPECT_TRUE (i.parents.empty());
          } },
        { R"("not an object")", [] (auto& i)
          {
              // A product that is not an object still takes its place in the list, with id 0 and
              // the family name from the reply.
              EXPECT_EQ (i.id, 0);
              EXPECT_EQ (i.familyName, "Welko");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.json);
        c.check (readOne (c.json));
    }
}

TEST (ProductRecords, MalformedUtf8FromTheServiceReadsAsReplacementCharacters)
{
    // The single byte 0xAC as "PLUGIN_FILES" made StringArray::addTokens step before its
    // buffer ("malloc(): invalid size"); a lead byte at the end of a name read past it.
    const std::string reply = "{\"families\":[\"welko\"],\"familyNames\":{\"welko\":\"Welko\"},"
                              "\"categories\":{\"welko\":[\"main\"]},\"data\":{\"welko\":{\"main\":["
                              "{\"PRODUCT_ID\":7,\"PLUGIN_FILES\":\"\xac\",\"DISPLAY_NAME\":\"W_\xf0\","
                              "\"DISPLAY_NAME_SHORT\":\"\xc3\"}]}}}";
    // 0xAC is a continuation byte without a lead byte. 0xF0 opens a four-byte sequence and 0xC3 a
    // two-byte one, yet the closing quote follows each of them. Only the stray byte may be
    // replaced; if the quote went with it, the JSON string would not end there.
    const auto fffd = juce::String::charToString ((juce::juce_wchar) 0xfffd);

    // As the refresh reads the reply now, and as any text that still holds the bytes.
    for (const auto& text : { Tazu::Utf8Text::toString (reply), juce::String::fromUTF8 (reply.data(), (int) reply.size()) })
    {
        // Parsed with Tazu::parseJson instead of read(), so this loop covers that parser with both
        // ways of making the text.
        const auto catalogue = parseCatalogue (Tazu::parseJson (text));
        ASSERT_EQ (catalogue.products.size(), 1u);
        const auto& info = catalogue.products.front();
        EXPECT_EQ (info.id, 7);
        ASSERT_EQ (info.pluginFiles.size(), 1);
        EXPECT_EQ (info.pluginFiles[0], fffd);
        EXPECT_EQ (info.displayName, "W" + juce::String::charToString (0x00a0) + fffd);
        EXPECT_EQ (info.shortName, fffd);
    }
}

TEST (ProductRecords, DefaultInstanceIsVisibleIdleAndHasAnEmptyList)
{
    product::Instance instance;
    EXPECT_TRUE (instance.visible);
    EXPECT_TRUE (instance.isIdle());
    EXPECT_EQ (instance.status.load(), product::Instance::unknown);
    // A new instance already holds a list object, so its files can be read without a null check.
    ASSERT_NE (product::getFileList (instance), nullptr);
    EXPECT_TRUE (product::getFileList (instance)->files.empty());

    product::Info info;
    // These differ from a record parsed from {}: there the version is "0.0.0" and the colour grey.
    // Those fallbacks come from parsing, not from product::Info itself.
    EXPECT_TRUE (info.version.empty());
    EXPECT_TRUE (info.hasContent);
    EXPECT_EQ (info.primaryColour.getARGB(), 0u);
}

TEST (CatalogueReader, FamiliesContentAndInstructions)
{
    LogWatch log;
    // Each family key stands for one case: no name, an empty name, no data, products without
    // content, a mix of both, and a key with a slash.
    const auto catalogue = read (R"({
        "families": ["welko", "farnholt", "nameless", "empty", "noprod", "expsonly", "mixed", "Bad/Key"],
        "familyNames": {"welko": "Welko", "farnholt": "FARNHOLT", "empty": "", "noprod": "NoProd",
                        "expsonly": "ExpsOnly", "mixed": "Mixed", "Bad/Key": "Bad"},
        "categories": {"welko": ["main", "exp"], "farnholt": [], "nameless": ["main"], "empty": ["main"],
                       "noprod": ["main"], "expsonly": ["exp"], "mixed": ["exp"]},
        "data": {
            "welko": {"main": [{"PRODUCT_ID": 1, "FAMILY": "welko"}], "exp": [{"PRODUCT_ID": "2"}, {"PRODUCT_ID": 3}]},
            "nameless": {"main": [{"PRODUCT_ID": 9}]},
            "empty": {"main": [{"PRODUCT_ID": 10}]},
            "expsonly": {"exp": [{"PRODUCT_ID": 20, "HAS_CONTENT": false}, {"PRODUCT_ID": 21, "HAS_CONTENT": 0}]},
            "mixed": {"exp": [{"PRODUCT_ID": 30, "HAS_CONTENT": false}, {"PRODUCT_ID": 31}]},
            "Bad/Key": {"main": [{"PRODUCT_ID": 40}]}
        },
        "auto-downloads": [{"URL": "https://x/a", "NAME": "$welko$/a.txt"}, {"NAME": "$tmp$/b"}],
        "delete-list": ["$welko$/old.txt", "$app$/gone"],
        "rename-list": ["$welko$/a > $welko$/b > c", "no separator", "$welko$/x/ > $welko$/y/"]
    })");

    // The list holds display names rather than keys, in the order of the reply. The two families
    // without a usable name and the one with the slash are left out.
    EXPECT_EQ (catalogue.families,
               (std::vector<juce::String> { "Welko", "FARNHOLT", "NoProd", "ExpsOnly", "Mixed" }));
    EXPECT_EQ (log.count ("nameless is missing a family name", Tazu::ERR), 1);
    EXPECT_EQ (log.count ("empty is missing a family name", Tazu::ERR), 1);
    EXPECT_TRUE (log.contains ("Bad/Key", Tazu::ERR));

    // Three from welko, two from expsonly and two from mixed. Products 9, 10 and 40 go with their
    // refused families. Within welko, "main" comes before "exp", as in its category list.
    ASSERT_EQ (catalogue.products.size(), 7u);
    const int expectedIds[] = { 1, 2, 3, 20, 21, 30, 31 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (catalogue.products[i].id, expectedIds[i]);
    // family is the product's own FAMILY text and stays empty when that is missing; familyName is
    // filled in from the family around it.
    EXPECT_EQ (catalogue.products[0].family, "welko");
    EXPECT_EQ (catalogue.products[1].family, "");
    EXPECT_EQ (catalogue.products[1].familyName, "Welko");

    EXPECT_TRUE (catalogue.familyHasContent.at ("Welko"));
    EXPECT_TRUE (catalogue.familyHasContent.at ("FARNHOLT")); // empty category list
    EXPECT_TRUE (catalogue.familyHasContent.at ("NoProd")); // categories without product arrays
    // A family is without content only when it has products and all of them say so. Mixed keeps
    // its content because product 31 has no flag.
    EXPECT_FALSE (catalogue.familyHasContent.at ("ExpsOnly"));
    EXPECT_TRUE (catalogue.familyHasContent.at ("Mixed"));

    ASSERT_EQ (catalogue.autoDownloads.size(), 2u);
    // Each pair is name first, URL second, the reverse of their order in the JSON. An entry
    // without a URL is kept with an empty one.
    EXPECT_EQ (catalogue.autoDownloads[0].first, "$welko$/a.txt");
    EXPECT_EQ (catalogue.autoDownloads[0].second, "https://x/a");
    EXPECT_EQ (catalogue.autoDownloads[1].first, "$tmp$/b");
    EXPECT_EQ (catalogue.autoDownloads[1].second, "");

    EXPECT_EQ (catalogue.deleteList, juce::StringArray ("$welko$/old.txt", "$app$/gone"));

    ASSERT_EQ (catalogue.renameList.size(), 2u);
    // An entry is cut at its first " > ", so a later one stays in the target. The entry without a
    // separator is dropped, which leaves two of three.
    EXPECT_EQ (catalogue.renameList[0].first, "$welko$/a");
    EXPECT_EQ (catalogue.renameList[0].second, "$welko$/b > c");
    EXPECT_EQ (catalogue.renameList[1].first, "$welko$/x/");
}

TEST (CatalogueReader, FamilyWithoutCategoriesHasContentAndNameDifferingFromKeyIsLogged)
{
    LogWatch log;
    const auto catalogue = read (R"({"families":["welko","farn"],"familyNames":{"welko":"WELKO","farn":"Farnholt"}})");
    EXPECT_EQ (catalogue.families, (std::vector<juce::String> { "WELKO", "Farnholt" }));
    EXPECT_TRUE (catalogue.familyHasContent.at ("WELKO"));
    // Name and key are compared ignoring case: WELKO matches welko, while Farnholt is not farn and
    // gets a warning. The family is accepted all the same.
    EXPECT_FALSE (log.contains ("welko", Tazu::WARN));
    EXPECT_TRUE (log.contains ("Farnholt", Tazu::WARN));
}

TEST (CatalogueReader, ProductsWithUnsafeFamilyKeysAreSkipped)
{
    LogWatch log;
    const auto catalogue = read (R"({"families":["welko"],"familyNames":{"welko":"Welko"},
        "categories":{"welko":["exp"]},
        "data":{"welko":{"exp":[{"PRODUCT_ID":1,"FAMILY":"welko"},{"PRODUCT_ID":2,"FAMILY":"../../etc"},
                                {"PRODUCT_ID":3,"FAMILY":"a:b"},{"PRODUCT_ID":4,"FAMILY":".."}]}}})");
    ASSERT_EQ (catalogue.products.size(), 1u);
    EXPECT_EQ (catalogue.products[0].id, 1);
    // One error for each of products 2, 3 and 4. Here the family key itself is fine; it is the
    // FAMILY text inside the product that is checked.
    EXPECT_EQ (log.lines (Tazu::ERR).size(), 3);
}

TEST (CatalogueReader, NonJsonOrMissingFamiliesGivesEmptyCatalogueButInstructions)
{
    EXPECT_TRUE (read ("this is not json").families.empty());
    EXPECT_TRUE (read ("[1,2]").products.empty());

    // "families" is text, so there are no families to read, but the three instruction lists do not
    // depend on it and are still filled.
    const auto catalogue = read (R"({"families":"welko","delete-list":["$tmp$/x"],"rename-list":["a > b"],
                                     "auto-downloads":[{"NAME":"n","URL":"u"}]})");
    EXPECT_TRUE (catalogue.families.empty());
    EXPECT_EQ (catalogue.deleteList.size(), 1);
    EXPECT_EQ (catalogue.renameList.size(), 1u);
    EXPECT_EQ (catalogue.autoDownloads.size(), 1u);
}

TEST (CatalogueReader, PlainNames)
{
    // Only exactly "." and ".." are refused among names made of dots, so "..." passes. Spaces and
    // inner dots are allowed.
    for (const auto* good : { "welko", "FARNHOLT", "Welko 4", "a.b", "..." })
        EXPECT_TRUE (product::isPlainName (good)) << good;
    for (const auto* bad : { "", ".", "..", "a/b", "a\\b", "c:", "a\tb", "a\nb" })
        EXPECT_FALSE (product::isPlainName (bad)) << bad;
}

TEST (CatalogueReader, AFamilyNamedLikeASystemPlaceholderIsRefused)
{
    const struct
    {
        // The reserved word may be in the key, in the name or in both, and in any case of letters.
        const char *key, *name;
    } cases[] = { { "tmp", "Tmp" }, { "APP", "App" }, { "welko", "TMP" }, { "app", "Welko" }, { "nks_system", "Nks_System" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " / " + c.name);
        LogWatch log;
        // For the key welko the family list would hold it twice, so the last replace joins the
        // two. familyNames then has welko twice, and this case relies on the later name, TMP,
        // being the one that is read.
        const auto catalogue = read (juce::String (R"({"families":["welko","KEY"],"familyNames":{"welko":"Welko","KEY":"NAME"},
            "categories":{"KEY":["exp"]},"data":{"KEY":{"exp":[{"PRODUCT_ID":7}]}}})")
                                         .replace ("KEY", c.key)
                                         .replace ("NAME", c.name)
                                         .replace ("\"welko\",\"welko\"", "\"welko\""));
        EXPECT_TRUE (log.contains ("Skipping family with a reserved name", Tazu::ERR));
        for (const auto& family : catalogue.families)
        {
            EXPECT_NE (family.toLowerCase(), "tmp");
            EXPECT_NE (family.toLowerCase(), "app");
        }
        // For the pair app / Welko the name looks ordinary, so the loop above could not notice an
        // accepted family. Its product 7 would show it.
        for (const auto& info : catalogue.products)
            EXPECT_NE (info.id, 7);
    }
}

TEST (CatalogueReader, ShapeProblemsAreNamed)
{
    const struct
    {
        const char* json;
        const char* problem; // "" = a usable catalogue
    } cases[] = {
        { R"({"families":[],"data":{}})", "" },
        { "{}", "" },
        { "[1,2]", "the reply is not a JSON object" },
        { R"("text")", "the reply is not a JSON object" },
        { R"({"families":"welko"})", "\"families\" is not an array" },
        { R"({"families":[],"data":[]})", "\"data\" is not an object" },
        { R"({"familyNames":1,"delete-list":{}})", "\"familyNames\" is not an object, \"delete-list\" is not an array" },
    };
    // Missing keys are no problem, as "{}" shows; only a key of the wrong type is. Several
    // problems come back in one text, joined with commas.
    for (const auto& c : cases)
        EXPECT_EQ (catalogueShapeProblem (juce::JSON::parse (c.json)), juce::String (c.problem)) << c.json;
}
