// Reading and writing settings-sized and catalogue-sized JSON (ours beside nlohmann-json),
// and logging lines to a file.

#include <JsonFile.h>
#include <Logging.h>
#include <Utf8Text.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace
{
/** A document shaped like a catalogue: many product records with upper-case keys. */
juce::var catalogue (int products)
{
    juce::var root (new juce::DynamicObject());
    juce::Array<juce::var> data;
    for (int i = 0; i < products; ++i)
    {
        juce::var record (new juce::DynamicObject());
        Tazu::setValueAtPath (record, "/PRODUCT_ID", 100000 + i);
        Tazu::setValueAtPath (record, "/FAMILY", "Welko");
        // Records 0, 10, 20 and so on are main, one in ten.
        Tazu::setValueAtPath (record, "/CATEGORY", i % 10 == 0 ? "main" : "exp");
        Tazu::setValueAtPath (record, "/VERSION", "1.2." + juce::String (i % 7));
        Tazu::setValueAtPath (record, "/NAME", juce::String::fromUTF8 ("Expansion n\xc2\xb0 ") + juce::String (i));
        // The LL suffix and the cast keep 64 bits: the value is far above the 2,147,483,647 a
        // 32-bit int holds.
        Tazu::setValueAtPath (record, "/LAST_MODIFICATION", (juce::int64) 1700000000000LL + i);
        Tazu::setValueAtPath (record, "/PRICE", 19.99 + i);
        data.add (record);
    }
    // Set after the loop because turning the array into a var copies it; records added later would
    // not reach root.
    Tazu::setValueAtPath (root, "/data", data);
    return root;
}

void parse (benchmark::State& state)
{
    // Built before the loop, so the timing covers parsing alone.
    const auto text = Tazu::toJsonText (catalogue ((int) state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (Tazu::parseJson (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

/** The same text read by nlohmann-json (Debian's nlohmann-json3-dev, strict on UTF-8 and
    numbers): its own tree only, and in member order (ordered_json, as the files are read
    and written) copied into the juce::var tree the program works on. */
juce::var toVar (const nlohmann::ordered_json& j)
{
    // Copies depth first by calling itself for each member and element, so the stack grows with
    // the nesting of the document.
    switch (j.type())
    {
        case nlohmann::ordered_json::value_t::object:
        {
            juce::var object (new juce::DynamicObject());
            // ordered_json yields members in the order of the text and setProperty appends new
            // names, so the copy keeps that order.
            for (const auto& [name, value] : j.items())
                object.getDynamicObject()->setProperty (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())), toVar (value));
            return object;
        }
        case nlohmann::ordered_json::value_t::array:
        {
            juce::Array<juce::var> elements;
            // Reserves once, so the array does not regrow while it fills.
            elements.ensureStorageAllocated ((int) j.size());
            for (const auto& value : j)
                elements.add (toVar (value));
            return elements;
        }
        case nlohmann::ordered_json::value_t::string:
        {
            // A reference to the stored string avoids a second copy before JUCE makes its own.
            const auto& s = j.get_ref<const std::string&>();
            return juce::String::fromUTF8 (s.data(), (int) s.size());
        }
        case nlohmann::ordered_json::value_t::boolean:
            return j.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer:
        // var has no unsigned integer type, so both kinds go through int64; the range above
        // 9,223,372,036,854,775,807 has no counterpart there.
        case nlohmann::ordered_json::value_t::number_unsigned:
            return (juce::int64) j.get<juce::int64>();
        case nlohmann::ordered_json::value_t::number_float:
            return j.get<double>();
        // These kinds leave the switch and become the empty var returned at the end.
        case nlohmann::ordered_json::value_t::null:
        case nlohmann::ordered_json::value_t::binary:
        case nlohmann::ordered_json::value_t::discarded:
            break;
    }
    return {};
}

void parseWithLibrary (benchmark::State& state)
{
    const auto text = Tazu::toJsonText (catalogue ((int) state.range (0)));
    // A view into text, not a copy: text has to stay alive and unchanged while the loop runs.
    const std::string_view bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto _ : state)
    {
        // 0 times the library's own tree and 1 adds the copy to var. The two also differ in
        // container, json against ordered_json, so their gap is not the copy alone.
        if (state.range (1) != 0)
            benchmark::DoNotOptimize (toVar (nlohmann::ordered_json::parse (bytes)));
        else
            benchmark::DoNotOptimize (nlohmann::json::parse (bytes));
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.size());
}

/** Reply bytes to text, as every reply and file is read: checked, against JUCE's unchecked copy. */
void replyText (benchmark::State& state)
{
    const auto text = Tazu::toJsonText (catalogue ((int) state.range (0)));
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto _ : state)
        benchmark::DoNotOptimize (state.range (1) != 0 ? Tazu::Utf8Text::toString (bytes) : bytes.toString());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
}

void format (benchmark::State& state)
{
    const auto doc = catalogue ((int) state.range (0));
    // Summed from the texts produced, since the size is known after formatting.
    size_t bytes = 0;
    for (auto _ : state)
    {
        auto text = Tazu::toJsonText (doc);
        bytes += text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (text);
    }
    state.SetBytesProcessed ((int64_t) bytes);
}

void readPath (benchmark::State& state)
{
    // Record 57 exists among these 100 and was given version 1.2.1, as 57 % 7 is 1.
    const auto doc = catalogue (100);
    for (auto _ : state)
        benchmark::DoNotOptimize (Tazu::getValueAtPath (doc, "/data/57/VERSION", {}));
}

void saveSettings (benchmark::State& state)
{
    // createTempFile picks an unused path and creates nothing there, so the path can serve as a
    // folder.
    const auto folder = juce::File::createTempFile ("tazu-bench");
    Tazu::JsonFile settings (folder.getChildFile ("settings.json"));
    for (int i = 0; i < 20; ++i)
        Tazu::setValueAtPath (settings.data, "/key" + juce::String (i), i % 2 == 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (settings.save());
    folder.deleteRecursively();
}

void logLine (benchmark::State& state)
{
    const auto folder = juce::File::createTempFile ("tazu-bench-log");
    Tazu::Logging::getInstance()->setLogFolder (folder);
    for (auto _ : state)
        Tazu::Logging::logMessage ("Downloading file 17 of 230 for Expansion", Tazu::LogLevel::INFO);
    // The logger goes before its folder, so no logger is left set to a folder that has been
    // removed.
    Tazu::Logging::deleteInstance();
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (parse)->Arg (100)->Arg (5000);
BENCHMARK (parseWithLibrary)->Args ({ 5000, 0 })->Args ({ 5000, 1 });
// 0 times JUCE's toString, 1 the checked Utf8Text::toString.
BENCHMARK (replyText)->Args ({ 5000, 0 })->Args ({ 5000, 1 });
BENCHMARK (format)->Arg (100)->Arg (5000);
BENCHMARK (readPath);
BENCHMARK (saveSettings);
BENCHMARK (logLine);

int main (int argc, char** argv)
{
    // Stays alive until main returns, so JUCE is set up for the whole of the benchmark run.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
