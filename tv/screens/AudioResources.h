#pragma once

#include "platform/include/platform.h"

// The audio and antenna screen's pictures: a row of the spinner, plain and selected, with its two
// arrows, and each arrow pressed.
constexpr UINT IDB_AUDIO_ROW = 239;
constexpr UINT IDB_AUDIO_ROW_SELECTED = 234;
constexpr UINT IDB_AUDIO_LEFT_PRESSED = 235;
constexpr UINT IDB_AUDIO_RIGHT_PRESSED = 237;

// Puts the audio and antenna screen's pictures and template into a module's resources.
void AddAudioResources(HMODULE module);
