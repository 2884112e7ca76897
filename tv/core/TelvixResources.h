#pragma once

#include "platform/include/platform.h"
#include "tv/core/TelvixPictures.h"

// Puts the pictures and the main dialog's template into the running program's resources.
void AddTelvixResources();
