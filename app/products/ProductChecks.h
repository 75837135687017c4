#pragma once

#include "ProductInstance.h"

#include <functional>

class ProductManager;

/** The version text that the catalogue's MIN_WIN uses for an operating system:
    "5.0", "5.1", "6", "7", "8.0", "8.1", "10", "11"; "12" for anything else. Pure. */
juce::String windowsVersionText (juce::SystemStats::OperatingSystemType type);

/** The running system's version text. Any thread. */
juce::String currentWindowsVersionText();

/** Replaces what currentWindowsVersionText answers; an empty function restores it. Tests only. */
void setWindowsVersionTextForTesting (std::function<juce::String()> provider);

/** True when the running system's version is minWin or newer; an empty minWin always
    holds. Any thread. */
bool isOSVersionSupported (const juce::String& minWin);

/** A progress for an action without one of its own: sets the product's action, raises
    actionProgress in 20 even steps over about durationMs, then restores the previous
    action. Runs on a pool thread and blocks it. */
void runFakeProgress (ProductManager& manager, const product::Instance& product, int durationMs, product::Instance::ProdAction action);
