#pragma once

// The interface's images drawn from signed-distance shapes and gradients: the menu's
// buttons, frames and controls, the level buttons, and the in-game HUD images.

#include <string>
#include <vector>

#include "tools/atlas_bake/atlas_packer.h"

namespace atlas_bake {

// label_font: the scalable font the buttons' words are written in.
std::vector<image> menu_images(const std::string& label_font);
std::vector<image> ingame_images(const std::string& label_font);

}  // namespace atlas_bake
