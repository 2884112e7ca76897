#pragma once

#include "platform/include/program_services.h"

// The battery pictures every program shows through its CBatteryIcon, drawn the same way in each:
// 0 empty, 1 to 3 rising charge, 4 on the mains adapter (a plug), 5 crossed out, each a battery
// outline on the transparent key.
constexpr int battery_picture_count = 6;
constexpr int battery_picture_width = 36;
constexpr int battery_picture_height = 20;

// Draws the battery with its top left at (x, y); the rest of the canvas is left in the key.
void draw_battery_picture(kivo::BitmapCanvas&, int picture, int x = 0, int y = 0);

// Adds the six pictures to a program's resources under `first_id` to `first_id` + 5, at the size
// the program's screens show them (at least the battery's own), the battery centred.
void add_battery_pictures(kivo::ResourceTable&, UINT first_id, int width = battery_picture_width,
    int height = battery_picture_height);
