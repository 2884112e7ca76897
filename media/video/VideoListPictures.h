#pragma once

#include "platform/include/program_services.h"

// The pictures of the browser and the information screen, drawn by code, and their dialogs.
void add_video_list_resources(HINSTANCE module);
