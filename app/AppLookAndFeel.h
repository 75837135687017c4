#pragma once

#include "views/style/GUI_LookAndFeel.h"

/** The application's look and feel, which the main window makes the default. */
using AppLookAndFeel = GUI_LookAndFeel;
