#pragma once

// The game's textures, each a name (as the game asks for it, without a suffix) and
// the painter that makes it; the cube textures of the surroundings likewise.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tools/texture_gen/canvas.h"

namespace texture_gen {

struct texture_recipe {
    std::string m_name;
    std::function<canvas()> m_paint;
};

struct cube_recipe {
    std::string m_name;
    std::function<std::array<canvas, 6>()> m_paint;
};

const std::vector<texture_recipe>& texture_recipes();
const std::vector<cube_recipe>& cube_recipes();

}  // namespace texture_gen
