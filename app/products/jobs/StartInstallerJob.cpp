#include "StartInstallerJob.h"

#include "../FamilySettings.h"
#include "../InstallerRun.h"
#include "../ProductLog.h"
#include "../ProductManagerInternal.h"

#include <platform/WindowsCommandLine.h>

ProductManager::StartInstallerJob::StartInstallerJob (ProductManager& ownerIn, int id, juce::String path)
    : juce::ThreadPoolJob ("StartInstallerJob"), owner (&ownerIn), productId (id), installerPath (std::move (path))
{
}

juce::String ProductManager::StartInstallerJob::labelOf (const product::Info& info)
{
    return info.displayName.trimCharactersAtEnd ("0123456789") + " " + juce::String::fromUTF8 (info.version.c_str());
}

juce::String ProductManager::StartInstallerJob::componentsArgument (const product::Info& info, const PluginFormats& formats)
{
    struct Format
    {
        bool has, on;
        const char* name;
    };
    const Format all[] = { { info.hasVst2, formats.vst2, "vst2" },
                           { info.hasVst3, formats.vst3, "vst3" },
                           { info.hasAax, formats.aax, "aax" } };

    bool anyOff = false;
    juce::StringArray on;
    for (const auto& f : all)
    {
        if (! f.has)
            continue;
        if (f.on)
            on.add (f.name);
        else
            anyOff = true;
    }

    return anyOff ? "/COMPONENTS=\"" + on.joinIntoString (",") + "\"" : juce::String();
}

juce::ThreadPoolJob::JobStatus ProductManager::StartInstallerJob::runJob()
{
    const auto info = owner->getProduct (productId).info; // a copy: the table may be reloaded later
    const auto label = labelOf (info);
    const auto family = info.familyKey();

    if (owner->isPluginRunning (family))
    {
        owner->sendError (label + " is currently running. Please exit your DAW before installing.");
        owner->verifyProduct (productId, true, false);
        return jobHasFinished;
    }

    // One copy of the options for the whole run: the folder the installer is given is
    // the folder recorded afterwards, whatever the message thread sets meanwhile.
    // The folder goes into the installer's arguments in double quotes: one more quote
    // would let it add switches of its own.
    const auto vst2Folder = owner->getVst2Path();
    const auto formats = owner->getPluginFormats();
    if (vst2Folder.containsChar ('"'))
    {
        productlog::write ("VST2 folder holds a double quote, installer not started: " + vst2Folder, productlog::error);
        owner->sendError (label + " failed to install.");
        owner->verifyProduct (productId, true, false);
        return jobHasFinished;
    }

    owner->sendActionMessage ("install:start:" + label);

    auto args = "/DIR=" + Tazu::quoteWindowsArgument (vst2Folder);
    const auto components = componentsArgument (info, formats);
    if (components.isNotEmpty())
        args = (args + " " + components).trim();

    const auto outcome = runInstaller (juce::File (installerPath), owner->silentInstallers, args, [this]
                                       { return shouldExit(); });

    owner->sendActionMessage ("install:finished");

    // Stopped while the installer still runs (a reset, a sign-out, the end of the
    // program): the installer goes on by itself, and the next catalogue load verifies
    // the product.
    if (outcome == InstallerOutcome::abandoned)
        return jobHasFinished;

    const bool ok = outcome == InstallerOutcome::succeeded;
    if (ok)
    {
        finishInstall (info, vst2Folder);
    }
    else
    {
        owner->verifyProduct (productId, true, false);
        owner->sendError (label + " failed to install.");
    }

    if (! shouldExit())
        owner->verifyProduct (productId, false, false);

    return jobHasFinished;
}

void ProductManager::StartInstallerJob::finishInstall (const product::Info& info, const juce::String& givenVst2Folder)
{
    const auto family = info.familyKey();
    if (! FamilySettings::setInstallRecord (family, givenVst2Folder, info.version))
        productlog::write ("Failed to save: " + FamilySettings::fileFor (family).getFullPathName(), productlog::error);

    // The migrations write the application settings, which only the message thread touches.
    owner->runWelkoMigrations (productId);
}
