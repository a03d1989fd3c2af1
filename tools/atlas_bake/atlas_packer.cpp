/*
 * Places images row by row on as many square pages as they need, then writes each page as a PNG
 * and a text list of texture coordinates. A first pass settles the page and corner of every image
 * without touching the disk, so an oversized image throws before anything is written. The later
 * passes copy pixels and print entries from those same placements. The placements point into the
 * sorted image vector, which must therefore stay unchanged until the list is done.
 */
#include "tools/atlas_bake/atlas_packer.h"

// Private to this file, so that programs linking it may have their own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace atlas_bake {

namespace {

constexpr int k_gap = 2;

struct placed {
    const image* m_image;
    int m_page, m_x, m_y;
};

// The UV measure of a pixel count, a quarter pixel long so that the game's
// truncation of UV size x page size gives back the whole count.
double uv(double pixels, int page_size, double extra) { return (pixels + extra) / page_size; }

}  // namespace

void write_atlas(std::vector<image> images, int page_size, const std::string& texture_folder,
                 const std::string& texture_name_base, const std::string& atlas_path)
{
    // Tallest first, so the first image of a row sets its height and later ones waste little
    // space. The stable sort keeps the caller's order among equal heights, which keeps the layout
    // repeatable.
    std::stable_sort(images.begin(), images.end(),
                     [](const image& a, const image& b) { return a.m_height > b.m_height; });
    std::vector<placed> spots;
    int page = 0, x = k_gap, y = k_gap, row = 0;
    for (const image& im : images) {
        if (im.m_width + 2 * k_gap > page_size || im.m_height + 2 * k_gap > page_size)
            throw std::runtime_error("image larger than an atlas page: " + im.m_name);
        // On a page of 256, images 100 wide go at x 2 and 104; a third at 206 would need 308
        // pixels, so it opens a new row.
        if (x + im.m_width + k_gap > page_size) {
            x = k_gap;
            y += row + k_gap;
            row = 0;
        }
        // Tested after the row break, because the new row may itself run past the bottom of the
        // page.
        if (y + im.m_height + k_gap > page_size) {
            ++page;
            x = k_gap;
            y = k_gap;
            row = 0;
        }
        spots.push_back({&im, page, x, y});
        x += im.m_width + k_gap;
        row = std::max(row, im.m_height);
    }

    std::filesystem::create_directories(texture_folder);
    std::filesystem::create_directories(std::filesystem::path(atlas_path).parent_path());
    // page is the last index in use, so an empty image list still gives one clear page.
    for (int p = 0; p <= page; ++p) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(page_size) * page_size, 0u);
        for (const placed& s : spots) {
            if (s.m_page != p)
                continue;
            for (int r = 0; r < s.m_image->m_height; ++r)
                std::copy_n(s.m_image->m_pixels.begin() + static_cast<std::ptrdiff_t>(r) * s.m_image->m_width,
                            s.m_image->m_width,
                            pixels.begin() + static_cast<std::ptrdiff_t>(s.m_y + r) * page_size + s.m_x);
        }
        // The file takes only the last part of the base name, while the list entry below keeps all
        // of it: "a/b/menu" gives menu_0.png and the entry a/b/menu_0.
        const std::string file = texture_folder + "/" + std::filesystem::path(texture_name_base).filename().string() +
                                 "_" + std::to_string(p) + ".png";
        if (!stbi_write_png(file.c_str(), page_size, page_size, 4, pixels.data(), page_size * 4))
            throw std::runtime_error("cannot write " + file);
    }

    std::ofstream out(atlas_path, std::ios::binary);
    if (!out)
        throw std::runtime_error("cannot write " + atlas_path);
    out << "# image\ttexture, page, kind, x, y, depth, width, height\n";
    // The pages are already painted, so the placements can be reordered by name for the list.
    std::sort(spots.begin(), spots.end(), [](const placed& a, const placed& b) { return a.m_image->m_name < b.m_image->m_name; });
    char line[512];
    for (const placed& s : spots) {
        std::snprintf(line, sizeof line, "%s\t%s_%d, 0, 2D, %.10f, %.10f, 0.0, %.10f, %.10f\n", s.m_image->m_name.c_str(),
                      texture_name_base.c_str(), s.m_page, uv(s.m_x, page_size, 0), uv(s.m_y, page_size, 0),
                      uv(s.m_image->m_width, page_size, 0.25), uv(s.m_image->m_height, page_size, 0.25));
        out << line;
    }
    if (!out)
        throw std::runtime_error("cannot write " + atlas_path);
}

}  // namespace atlas_bake
