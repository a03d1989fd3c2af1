#pragma once

// Turns a level description into the objects of a freshly made arena: the wall boxes
// from the outlines, surroundings and level effects from the objects, bricks from the
// brick records and their types.

#include "game/world/arena_desc.h"
#include "game/world/brick.h"

class arena;
namespace vask {
class sound_slot_map;
}

struct level_build_context {
    world_services* m_services = nullptr;
    const arena_desc* m_desc = nullptr;
    vask::sound_slot_map* m_sounds = nullptr;
};

// Edges shorter than this have no direction and make no wall.
inline constexpr float k_min_wall_length = 1e-6f;

// Ends with the bricks stacked on one another (arena::settle_bricks).
void build_level_scene(const level_build_context& context, const brick_type_map& types, arena& target);

// The wall on the left of the edge p0 -> p1: one unit thick, its face on the edge.
vask::oriented_box wall_box(d3dx::vector2 p0, d3dx::vector2 p1);
