#pragma once

#include "../ProductManager.h"

/** Runs a downloaded installer of a product: refuses while a plug-in of the family is
    running, runs it silently with the VST2 folder and the chosen formats, records the
    install in the family settings and has the content migrations run. Removing the job
    (reset, stopAll, the manager's end) stops its wait for the installer, which goes on
    by itself.
    Threads: made on the download thread, runs on the installer pool. */
class ProductManager::StartInstallerJob : public juce::ThreadPoolJob
{
public:
    StartInstallerJob (ProductManager& owner, int productId, juce::String installerPath);

    JobStatus runJob() override;

    /** The display name without its trailing digits, a blank and the version. */
    static juce::String labelOf (const product::Info& info);

    /** Empty when none of the product's formats is switched off, else "/COMPONENTS=" and
        the quoted list of the product's formats that are on (vst2, vst3, aax). */
    static juce::String componentsArgument (const product::Info& info, const PluginFormats& formats);

private:
    /** Records the install with the VST2 folder the installer was given. */
    void finishInstall (const product::Info& info, const juce::String& givenVst2Folder);

    ProductManager* owner;
    int productId;
    juce::String installerPath;
};
