#include "ControllerFixture.h"
