/*
 * Generates the program's entry point, which creates and runs the application object.
 */
#include "DorvoApplication.h"

START_JUCE_APPLICATION (DorvoApplication)
