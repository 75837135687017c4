#pragma once

#include <LookAndFeel.h>

/** The application's look and feel: the toolkit's, until the views bring their own. */
using AppLookAndFeel = Tazu::LookAndFeel;
