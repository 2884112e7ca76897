#pragma once

#include "platform.h"

// Puts the TV screens' dialog templates and pictures into the program's resources.
void AddScreenResources(HMODULE module);
