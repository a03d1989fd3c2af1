/*
 * Places particle effects, passing over empty handles, and supplies the default effect drawing,
 * which does nothing.
 */
#include "game/world/world_services.h"

void place_effect(const effect_handle& effect, const d3dx::matrix& world)
{
    if (effect)
        effect->set_transform(world);
}

void world_services::draw_effects(const vask::camera_matrices&, int) {}
