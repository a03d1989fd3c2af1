/*
 * Saves canvases as PNG files or as six-faced DDS cube textures. Both writers create the parent
 * folder first and take their pixels from the canvas's 8-bit export. PNG encoding is left to stb,
 * while the DDS header and pixels are laid out by hand in a byte vector and written together.
 */
#include "tools/texture_gen/image_files.h"

#include <cstdint>
#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace texture_gen {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool make_parent(const std::filesystem::path& path)
{
    // With an error code the call reports failure without throwing; a folder that already exists
    // is no error.
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    return !error;
}

}  // namespace

bool write_png(const canvas& picture, const std::filesystem::path& path)
{
    if (!make_parent(path))
        return false;
    const std::vector<std::uint8_t> rgba = picture.rgba8();
    return stbi_write_png(path.string().c_str(), picture.width(), picture.height(), 4, rgba.data(),
                          picture.width() * 4) != 0;
}

bool write_cube_dds(const std::array<canvas, 6>& faces, const std::filesystem::path& path)
{
    const auto edge = static_cast<std::uint32_t>(faces[0].width());
    // The header has a single edge length for all faces, so each face must be square and as large
    // as the first.
    for (const canvas& face : faces) {
        if (face.width() != faces[0].width() || face.height() != faces[0].width())
            return false;
    }
    std::vector<std::uint8_t> out{'D', 'D', 'S', ' '};
    put32(out, 124);                                  // header size
    put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);       // caps, height, width, pitch, pixel format
    put32(out, edge);                                 // height
    put32(out, edge);                                 // width
    put32(out, edge * 4);                             // pitch
    put32(out, 0);                                    // depth
    put32(out, 1);                                    // levels
    // Reserved words. With the 7 before them, 8 of pixel format and 5 at the end they make 31
    // words, the 124 bytes declared above.
    for (int i = 0; i < 11; ++i)
        put32(out, 0);
    put32(out, 32);                                   // pixel format size
    put32(out, 0x40 | 0x1);                           // RGB with alpha
    put32(out, 0);                                    // no FourCC
    put32(out, 32);                                   // bits
    // Masks for red, green, blue and alpha within a little-endian 32-bit pixel. Blue therefore
    // lies in the lowest byte, and the pixel loop below must keep to that order.
    put32(out, 0x00FF0000);
    put32(out, 0x0000FF00);
    put32(out, 0x000000FF);
    put32(out, 0xFF000000);
    put32(out, 0x1000 | 0x8);                         // texture, complex
    put32(out, 0x200 | 0xFC00);                       // cube map with all six faces
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (const canvas& face : faces) {
        const std::vector<std::uint8_t> rgba = face.rgba8();
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // Swaps red and blue: RGBA 10, 20, 30, 40 is stored as 30, 20, 10, 40.
            out.push_back(rgba[i + 2]);
            out.push_back(rgba[i + 1]);
            out.push_back(rgba[i]);
            out.push_back(rgba[i + 3]);
        }
    }
    if (!make_parent(path))
        return false;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

}  // namespace texture_gen
