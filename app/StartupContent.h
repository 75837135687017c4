#pragma once

#include "QuitHandler.h"

#include <JsonFile.h>

#include <juce_gui_basics/juce_gui_basics.h>

/** The main window's content until the main component exists: empty, it starts and
    stops the log as the main component will. Message thread. */
class StartupContent : public juce::Component, public QuitHandler
{
public:
    explicit StartupContent (Tazu::JsonFile& settings);
    ~StartupContent() override;

    bool isBusy() override { return false; }
    void askUserToQuit() override {}

private:
    JUCE_DECLARE_NON_COPYABLE (StartupContent)
};
