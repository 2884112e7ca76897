#include "dvbt/RadioBackground.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr RadioBackgroundColour radio_colour { 0, 17, 56 };
constexpr RadioBackgroundColour emblem_colour { 120, 160, 220 };
// The emblem's middle: under the box where the television program writes the service's name
// (205, 99, 130 by 25), centred on it, so the name stands clear of the waves.
constexpr double emblem_x = 270;
constexpr double emblem_y = 186;

} // namespace

// The emblem: a mast (a dot with a short stem) and three waves on either side, opening upwards.
RadioBackgroundColour radio_background_colour(int x, int y)
{
    double dx = x + 0.5 - emblem_x, dy = y + 0.5 - emblem_y;
    double distance = std::hypot(dx, dy);
    if (distance <= 9 || (std::abs(dx) <= 3 && dy > 0 && dy <= 60))
        return emblem_colour;
    // Waves within 50 degrees of the horizontal, left and right.
    double slope = std::abs(dy) / std::max(std::abs(dx), 1e-9);
    if (slope <= std::tan(50.0 * M_PI / 180)) {
        for (double radius : { 30.0, 50.0, 70.0 }) {
            if (std::abs(distance - radius) <= 3)
                return emblem_colour;
        }
    }
    return radio_colour;
}
