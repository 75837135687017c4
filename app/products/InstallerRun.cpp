/*
 * Runs an installer program and turns how it ended into one of three outcomes. runInstaller passes
 * a chain of checks in which the first failure logs a line and returns: the file must exist, carry
 * a valid signature and be made executable before a process is started. One command line is both
 * logged and split into the arguments, so the log shows what was asked for. Afterwards the end of
 * the process is read in order, from not started down to the exit code.
 */
#include "InstallerRun.h"

#include "ProductLog.h"

#include <platform/CodeSignature.h>
#include <platform/OwnExecutable.h>
#include <platform/ProcessRunner.h>
#include <platform/WindowsCommandLine.h>

juce::String buildInstallerCommandLine (const juce::File& installer, bool silent, const juce::String& arguments)
{
    auto line = "\"" + installer.getFullPathName() + "\"";
    if (silent)
        line << " /verysilent /sp-";
    // Added unquoted, so one string may carry several arguments; the caller quotes those that hold
    // spaces.
    if (arguments.isNotEmpty())
        line << " " << arguments;
    return line;
}

InstallerOutcome runInstaller (const juce::File& installer, bool silent, const juce::String& arguments, std::function<bool()> shouldStop)
{
    const auto path = installer.getFullPathName();
    if (! installer.existsAsFile())
    {
        productlog::write ("Installer is missing: " + path, productlog::error);
        return InstallerOutcome::failed;
    }

    // Comes before the file is made executable, so a file failing the check gets no such
    // permission here.
    const auto signature = Tazu::CodeSignature::checkFile (installer);
    if (signature != Tazu::CodeSignature::Result::valid)
    {
        productlog::write ("Installer not started, " + Tazu::CodeSignature::describe (signature) + ": " + path,
                           productlog::error);
        return InstallerOutcome::failed;
    }

    // Only this user may run (or change) the checked file.
    if (! Tazu::makeOwnExecutable (installer))
    {
        productlog::write ("Installer cannot be made executable: " + path, productlog::error);
        return InstallerOutcome::failed;
    }

    const auto commandLine = buildInstallerCommandLine (installer, silent, arguments);
    productlog::write ("Running installer: " + commandLine, productlog::info);

    auto argv = Tazu::splitWindowsCommandLine (commandLine);
    argv.set (0, path); // the program itself, whatever its name holds

    const auto outcome = Tazu::ProcessRunner::run (argv, std::move (shouldStop));
    if (! outcome.started)
    {
        productlog::write ("Installer could not be started (" + outcome.error + "): " + path, productlog::error);
        return InstallerOutcome::failed;
    }
    if (outcome.abandoned)
    {
        productlog::write ("Installer still running, no longer waited for: " + path, productlog::warn);
        return InstallerOutcome::abandoned;
    }
    if (! outcome.exited)
    {
        productlog::write ("Installer ended by signal " + juce::String (outcome.signal) + ": " + path, productlog::error);
        return InstallerOutcome::failed;
    }
    // Only reached by a process that exited on its own, so there is an exit code to read; 0 alone
    // counts as success.
    if (outcome.exitCode != 0)
        productlog::write ("Installer exit code " + juce::String (outcome.exitCode) + ": " + path, productlog::error);
    return outcome.exitCode == 0 ? InstallerOutcome::succeeded : InstallerOutcome::failed;
}
