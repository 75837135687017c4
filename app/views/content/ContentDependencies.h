#pragma once

// What the content views use of the controller and of the other views.
#include "controller/Controller.h"
#include "views/common/LookAndFeelFonts.h"
#include "views/headers/GUI_ExpHeader.h"
#include "views/headers/GUI_PluginHeader.h"
#include "views/headers/GUI_QueueHeader.h"
#include "views/style/GuiPalette.h"
#include "views/style/StateStyle.h"
