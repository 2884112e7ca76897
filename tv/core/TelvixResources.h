#pragma once

#include "tv/core/TelvixPictures.h"
#include "platform/include/platform.h"

// Puts the pictures and the main dialog's template into the running program's resources.
void AddTelvixResources();
