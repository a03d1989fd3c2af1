#pragma once

// Packs RGBA images onto square pages (rows of images sorted by height, two pixels of
// clear space around each) and writes the pages as PNG and the ".tai" list of where
// every image lies in its page's UV space.

#include <cstdint>
#include <string>
#include <vector>

namespace atlas_bake {

struct image {
    std::string m_name;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;  // RGBA bytes in memory order, rows top down

    image(std::string name, int width, int height)
        : m_name(std::move(name)), m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u)
    {
    }
    std::uint32_t& at(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
};

// Writes texture_folder/texture_base_N.png for each page and the atlas file; the
// entries name the pages texture_name_base + "_N". Throws std::runtime_error when an
// image does not fit on a page or a file cannot be written.
void write_atlas(std::vector<image> images, int page_size, const std::string& texture_folder,
                 const std::string& texture_name_base, const std::string& atlas_path);

}  // namespace atlas_bake
