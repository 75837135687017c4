#pragma once

// The neighbours the headers build on: the common widgets, the progress formatter, the
// controller. While some are still missing, the stand-ins file provides them.
#if __has_include("views/placeholders/Issue19Standins.h")
#include "views/placeholders/Issue19Standins.h"
#else
#include "controller/Controller.h"
#include "views/common/GUI_Button.h"
#include "views/common/GUI_HeaderText.h"
#include "views/common/GUI_ProgressBar.h"
#include "views/progress/ProgressFormatter.h"
#endif
