// Reading and writing settings-sized and catalogue-sized JSON, and logging lines to a file.

#include <JsonFile.h>
#include <Logging.h>
#include <Utf8Text.h>

#include <benchmark/benchmark.h>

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
        Tazu::setValueAtPath (record, "/CATEGORY", i % 10 == 0 ? "main" : "exp");
        Tazu::setValueAtPath (record, "/VERSION", "1.2." + juce::String (i % 7));
        Tazu::setValueAtPath (record, "/NAME", juce::String::fromUTF8 ("Expansion n\xc2\xb0 ") + juce::String (i));
        Tazu::setValueAtPath (record, "/LAST_MODIFICATION", (juce::int64) 1700000000000LL + i);
        Tazu::setValueAtPath (record, "/PRICE", 19.99 + i);
        data.add (record);
    }
    Tazu::setValueAtPath (root, "/data", data);
    return root;
}

void parse (benchmark::State& state)
{
    const auto text = Tazu::toJsonText (catalogue ((int) state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (Tazu::parseJson (text));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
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
    const auto doc = catalogue (100);
    for (auto _ : state)
        benchmark::DoNotOptimize (Tazu::getValueAtPath (doc, "/data/57/VERSION", {}));
}

void saveSettings (benchmark::State& state)
{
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
    Tazu::Logging::deleteInstance();
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (parse)->Arg (100)->Arg (5000);
BENCHMARK (replyText)->Args ({ 5000, 0 })->Args ({ 5000, 1 });
BENCHMARK (format)->Arg (100)->Arg (5000);
BENCHMARK (readPath);
BENCHMARK (saveSettings);
BENCHMARK (logLine);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
