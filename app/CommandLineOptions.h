#pragma once

#include <juce_core/juce_core.h>

/** The options of the main component's command line. Pure, any thread. */
struct CommandLineOptions
{
    /** Where the sign-in password comes from. */
    enum class PasswordSource
    {
        none,
        argument, // "--password value"
        standardInput, // "--password -": one line of standard input
        environment // TAZU_DORVO_PASSWORD, when "--password" is not given
    };

    juce::String username;
    juce::String password; // argument or environment; empty for standard input
    PasswordSource passwordSource = PasswordSource::none;
    bool unattended = false;

    static constexpr const char* passwordVariable = "TAZU_DORVO_PASSWORD";

    /** Reads "--username" value, "--password" value and "--install_all" (names compared
        case-sensitively; a value is skipped as an option; a name that is the last
        parameter is ignored; everything else is ignored). environmentPassword is the
        value of TAZU_DORVO_PASSWORD (empty when unset). */
    static CommandLineOptions parse (const juce::StringArray& parameters, const juce::String& environmentPassword = {});

    /** The value with one leading and one trailing quote character (either kind) removed,
        each when present. */
    static juce::String unquote (const juce::String& value);

    /** One line of a stream, without its line end; the password of "--password -". */
    static juce::String readPasswordLine (std::istream& input);
};
