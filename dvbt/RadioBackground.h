#pragma once

#include <cstdint>

// The radio background: the radio colour (red 0, green 17, blue 56) with a broadcast emblem below
// the place of the service's name, 480 x 272. The television library shows it on the video layer and the television
// program paints it as a picture; both take each pixel from here, so the two never differ.
inline constexpr int radio_background_width = 480;
inline constexpr int radio_background_height = 272;

struct RadioBackgroundColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool operator==(const RadioBackgroundColour&) const = default;
};

RadioBackgroundColour radio_background_colour(int x, int y);
