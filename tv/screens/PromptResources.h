#pragma once

#include "platform/include/platform.h"

// The pictures of the two warning overlays: each has a full-screen background, an OK button and
// its message images, one per reason. The messages are written in the images in Chinese above
// English, since the images do not follow the language.
constexpr UINT IDB_CARD_WARNING_BACKGROUND = 294;
constexpr UINT IDB_CARD_WARNING_OK_UP = 295;
constexpr UINT IDB_CARD_WARNING_OK_DOWN = 296;
constexpr UINT IDB_TUNER_WARNING_BACKGROUND = 307;
constexpr UINT IDB_TUNER_WARNING_OK_UP = 308;
constexpr UINT IDB_TUNER_WARNING_OK_DOWN = 309;
constexpr UINT IDB_TUNER_NOT_READY = 305;

// The card warning's reasons, each the number of its message image.
constexpr UINT CARD_NO_CARD = 298;
constexpr UINT CARD_ERROR = 300;
constexpr UINT CARD_NO_NAVIGATION = 301;
constexpr UINT CARD_WRITE_PROTECTED = 302;
constexpr UINT CARD_FULL = 304;

constexpr int WARNING_IMAGE_WIDTH = 310;
constexpr int WARNING_IMAGE_HEIGHT = 142;

// Puts the pictures and the templates of the exit prompt and the two warning overlays into a
// module's resources (the program's own).
void AddPromptResources(HMODULE module);
