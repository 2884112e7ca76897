#pragma once

#include "platform/include/platform.h"
#include "platform/include/program_services.h"

// Puts the TV screens' dialog templates and pictures into the program's resources.
void AddScreenResources(HMODULE module);

// A control of a screen's template, without text. The templates of screens that place their
// controls themselves leave it at the default place.
kivo::DialogControl TemplateControl(UINT id, const char16_t* className, DWORD style, RECT place = { 0, 0, 10, 10 });
