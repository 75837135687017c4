#pragma once

#if __has_include("views/progress/ProgressFormatter.h")
#include "views/progress/ProgressFormatter.h"
#else
#include "views/placeholders/Issue17Standins.h"
#endif
