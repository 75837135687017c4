#include "WriteAccessCache.h"

#include <SystemProbes.h>
#include <platform/FileCreationTime.h>

#include <map>

namespace WriteAccessCache
{
namespace
{
    juce::CriticalSection lock;
    std::map<juce::String, std::pair<juce::String, bool>> answers; // path to (look, answer)

    // What the probe's answer depends on: kind, rights and identity of the folder and of its
    // sub-folders. The creation time tells a folder made again from the one probed before.
    juce::String lookOf (const juce::File& folder)
    {
        juce::String look;
        const auto describe = [&look] (const juce::File& f)
        {
            const int rights = getAccessRights (f);
            look << (f.isDirectory() ? "d" : (rights != 0 ? "f" : "-")) << rights;
            if (rights != 0)
                look << ":" << Tazu::getFileCreationTimeNs (f);
            look << ";";
        };
        describe (folder);
        for (const auto& name : subFolderNames())
            describe (folder.getChildFile (name));
        return look;
    }
} // namespace

const juce::StringArray& subFolderNames()
{
    static const juce::StringArray names { "NKS", "Presets", "Samples", "Skins" };
    return names;
}

bool check (const juce::File& folder, const std::function<bool (const juce::File&)>& probe)
{
    const auto key = folder.getFullPathName();
    const auto look = lookOf (folder);
    {
        const juce::ScopedLock sl (lock);
        if (const auto found = answers.find (key); found != answers.end() && found->second.first == look)
            return found->second.second;
    }

    const bool answer = probe (folder);
    const juce::ScopedLock sl (lock);
    answers[key] = { lookOf (folder), answer };
    return answer;
}

void rememberMadeFolder (const juce::File& folder)
{
    const auto look = lookOf (folder);
    const juce::ScopedLock sl (lock);
    answers[folder.getFullPathName()] = { look, true };
}

void forget()
{
    const juce::ScopedLock sl (lock);
    answers.clear();
}
} // namespace WriteAccessCache
