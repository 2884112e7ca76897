#pragma once

#include "platform/include/platform.h"

// The preview's cells: the opaque frames, plain and selected, that clear a cell's picture, and
// the overlays of the same size whose inside is the transparent colour, so a picture in the cell
// stays when the selection moves.
constexpr UINT IDB_PREVIEW_FRAME = 223;
constexpr UINT IDB_PREVIEW_FRAME_SELECTED = 225;
constexpr UINT IDB_PREVIEW_OVERLAY = 291;
constexpr UINT IDB_PREVIEW_OVERLAY_SELECTED = 242;
constexpr int PREVIEW_CELL_WIDTH = 123;
constexpr int PREVIEW_CELL_HEIGHT = 104;

// Puts the pictures and the preview's dialog template into a module's resources (the program's
// own).
void AddPreviewResources(HMODULE module);
