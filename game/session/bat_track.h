#pragma once

// Where the bat runs in a level: a horizontal line 1.5 above the lowest wall corner,
// between the walls met by sweeping a small circle left and right from the middle.

#include "engine/core/collision_2d.h"

#include <vector>

struct bat_track {
    d3dx::vector2 m_left;
    d3dx::vector2 m_right;
};

// The last wall met in list order decides each end. Throws a runtime error when a
// side has no wall, since the bat then has no track.
bat_track find_bat_track(const std::vector<vask::oriented_box>& walls);

// Erases the walls whose centre lies at or below the track's line; the others keep
// their order.
void erase_walls_below(std::vector<vask::oriented_box>& walls, float line_y);
