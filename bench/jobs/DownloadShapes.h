#pragma once

// What the download benchmarks (on Linux and the Windows build under Wine) share: the
// account, the shapes of the generated product and its catalogue, the file list as the
// peers read it, and medians.

#include "BenchProcess.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace bench::downloads
{
constexpr int productId = 1;
inline const char* const username = "bench@example.com";
inline const char* const password = "bench password";
/** The sign-in form as a peer posts it. */
inline const char* const signInForm = "username=bench%40example.com&password=bench%20password";

struct Shape
{
    const char* name;
    int files;
    juce::int64 minSize, maxSize;
};

inline const Shape shapes[] = {
    { "small", 2000, 1024, 40 * 1024 },
    { "large", 400, ((juce::int64) 1 << 30) / 400, ((juce::int64) 1 << 30) / 400 },
    { "huge", 8, (juce::int64) 512 << 20, (juce::int64) 512 << 20 },
};

/** One family "Welko" with the one product of the shape, for the benchmark's account. */
inline void writeCatalogue (const juce::File& folder, const Shape& shape)
{
    folder.getChildFile ("families").createDirectory();
    folder.getChildFile ("service.json").replaceWithText (juce::String (R"({"users":[{"username":")") + username + R"(","password":")" + password + R"(","firstname":"Bench","fullname":"Bench"}],"application":{"latestVersion":"3.1.8"}})");
    folder.getChildFile ("families/1-bench.json")
        .replaceWithText (R"({"key":"WELKO","name":"Welko","categories":["exp"],"products":[{"PRODUCT_ID":1,"CATEGORY":"exp",)"
                          R"("DISPLAY_NAME":"Bench","VERSION":"1.0.0","files":[{"pattern":"$welko$/Samples/Sample {n}.wav","count":)"
                          + juce::String (shape.files) + ",\"minSize\":" + juce::String (shape.minSize) + ",\"maxSize\":"
                          + juce::String (shape.maxSize) + "}]}]}");
}

/** The local service on the shape's catalogue, written below the sandbox; null, with the
    reason printed, when it did not start. */
inline std::unique_ptr<Service> startService (const Shape& shape, const juce::File& sandbox)
{
    const auto catalogue = sandbox.getChildFile (juce::String ("catalogue-") + shape.name);
    writeCatalogue (catalogue, shape);
    auto service = std::make_unique<Service> (Args { "--catalogue", catalogue.getFullPathName().toStdString(), "--port", "0" });
    if (service->ok())
        return service;
    std::printf ("%s: the service did not start\n", shape.name);
    return nullptr;
}

/** A file of the list: its address, its name below the family folder and its size. */
struct ListedDownload
{
    juce::String url, relative;
    juce::int64 size = 0;
};

/** The files of a file-list reply ("urls" by CRC-32C, "files" with NAME, CRC32C, SIZE). */
inline std::vector<ListedDownload> readFileList (const juce::String& json)
{
    const auto list = juce::JSON::parse (json);
    std::map<juce::int64, juce::String> urls;
    if (auto* object = list["urls"].getDynamicObject())
        for (const auto& p : object->getProperties())
            urls[p.name.toString().getLargeIntValue()] = p.value.toString();

    std::vector<ListedDownload> files;
    if (const auto* entries = list["files"].getArray())
        for (const auto& e : *entries)
            files.push_back ({ urls[(juce::int64) e["CRC32C"]], e["NAME"].toString().fromFirstOccurrenceOf ("$/", false, false), (juce::int64) e["SIZE"] });
    return files;
}

inline double median (std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort (v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}
} // namespace bench::downloads
