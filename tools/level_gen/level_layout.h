#pragma once

// Lays a described level out as the level archive holds it: the wall outline, the
// bricks of its blocks (kept only where a ball can reach them inside the walls and
// well above the bat), the shadows under the blocks, and the surroundings and
// effects of its scene set.

#include "game/world/arena_desc.h"
#include "tools/level_gen/level_script.h"

#include <stdexcept>

// Every brick model is a box of this size about its centre (x along the field, y up,
// z toward the far wall).
inline constexpr float k_brick_width = 2.0f;
inline constexpr float k_brick_height = 0.6f;
inline constexpr float k_brick_depth = 1.0f;

// Distances between the centres of neighbouring cells of a block.
inline constexpr float k_cell_pitch_x = 2.1f;
inline constexpr float k_cell_pitch_y = 1.15f;

// Room kept free around every brick inside the walls (more than the biggest ball), and the
// lowest edge a brick may have: the bat runs half a unit above the outline's bottom.
inline constexpr float k_wall_clearance = 1.3f;
inline constexpr float k_lowest_brick_edge = 6.0f;

// The arena collects at most this many bricks at once; a level holds no more.
inline constexpr std::size_t k_max_bricks = 384;

// The outline as a closed polygon, clockwise with y pointing away from the bat, so
// that every wall box lies outside the field; the bottom edge runs along y = 0.
wall_outline make_outline(const outline_spec& shape_desc);

// A level that leaves no brick, or more than k_max_bricks, is a layout_error.
class layout_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// seed makes the scattered patterns and the decoration differ between levels.
arena_desc lay_out_level(const level_script& script, const level_spec& level, unsigned seed);
