#pragma once

#include "platform/include/platform.h"

// The programme information's own picture: the well of the service name.
constexpr UINT IDB_INFO_NAME_FIELD = 262;

// Puts the programme information's picture and template into a module's resources.
void AddProgramInfoResources(HMODULE module);
