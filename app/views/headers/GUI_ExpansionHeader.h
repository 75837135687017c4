#pragma once

// The expansions header under the name the content views look for.
#include "views/headers/GUI_ExpHeader.h"
