#pragma once

// What the content views use of the other views; a header not built yet comes from the
// stand-ins.
#include "controller/Controller.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/style/GuiPalette.h"
#include "views/style/StateStyle.h"

#if __has_include("views/headers/GUI_QueueHeader.h")
#include "views/headers/GUI_QueueHeader.h"
#endif
#if __has_include("views/headers/GUI_PluginHeader.h")
#include "views/headers/GUI_PluginHeader.h"
#endif
#if __has_include("views/headers/GUI_ExpansionHeader.h")
#include "views/headers/GUI_ExpansionHeader.h"
#endif
#include "views/placeholders/Issue18Standins.h"
