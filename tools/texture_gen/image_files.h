#pragma once

// Writing pictures: PNG through stb_image_write, and cube textures as uncompressed
// 32-bit DDS (A8R8G8B8, one level per face in the order +x, -x, +y, -y, +z, -z).

#include <array>
#include <filesystem>

#include "tools/texture_gen/canvas.h"

namespace texture_gen {

// Makes the folders on the way; false when the file cannot be written.
bool write_png(const canvas& picture, const std::filesystem::path& path);
bool write_cube_dds(const std::array<canvas, 6>& faces, const std::filesystem::path& path);

}  // namespace texture_gen
