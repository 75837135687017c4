// A settings file as it is found on disk: loaded, read by JSON Pointer paths, written back.

#include "FuzzInput.h"

#include <JsonFile.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = TazuFuzz::scratchFolder().getChildFile ("settings.json");
    file.replaceWithData (data, size);

    Tazu::JsonFile settings (file);
    settings.getBool ("/autoupdate", true);
    settings.getInt ("/windowPos/x", 0);
    settings.getInt64 ("/lastCrashUpload", 0);
    settings.getString ("/formats/vst3", {});
    settings.getStdString ("/eula_version", "");
    settings.getString ("/a~1b/~0/0/-", {});
    settings.setStdString ("/fuzz/value", "1");
    settings.save();
    return 0;
}
