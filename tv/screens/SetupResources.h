#pragma once

#include "platform/include/platform.h"

// The pictures of the four setup screens beside the shared ones: the value box of brightness and
// time zone, and its decrease and increase arrows (up and pressed). The brightness fill is the
// scan's progress fill (251).
constexpr UINT IDB_SETUP_DECREASE_UP = 253;
constexpr UINT IDB_SETUP_DECREASE_DOWN = 252;
constexpr UINT IDB_SETUP_INCREASE_UP = 256;
constexpr UINT IDB_SETUP_INCREASE_DOWN = 255;
constexpr UINT IDB_SETUP_VALUE_BOX = 254;

// Puts the setup screens' pictures and templates into a module's resources (the program's own).
void AddSetupResources(HMODULE module);
