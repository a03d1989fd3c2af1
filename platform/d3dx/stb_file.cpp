#include "platform/d3dx/detail/stb_file.h"

#include <climits>
#include <cstring>

#include "platform/d3dx/errors.h"

// stb_image is compiled here, with static linkage and only the two formats this layer
// reads, so that no other decoder is reachable from a file's bytes.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

namespace d3dx {

namespace {

using d3d9::format;

static_assert(STBI_MAX_DIMENSIONS == k_max_image_edge);

constexpr std::uint8_t k_png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The format D3DX names for a PNG's colour type and bit depth (IHDR).
format png_format(const std::uint8_t* data, std::size_t size)
{
    if (size < 33 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return format::k_unknown;
    const std::uint8_t depth = data[24];
    switch (data[25]) {
    case 0:
        return depth == 16 ? format::k_l16 : format::k_l8;
    case 2:
        return depth == 16 ? format::k_a16b16g16r16 : format::k_r8g8b8;
    case 3:
        return format::k_p8;
    case 4:
        return depth == 16 ? format::k_a16b16g16r16 : format::k_a8l8;
    case 6:
        return depth == 16 ? format::k_a16b16g16r16 : format::k_a8r8g8b8;
    default:
        return format::k_unknown;
    }
}

// stb_image grows its buffer for the compressed data to each chunk's stated length
// before it reads the chunk, so a chunk that claims more than the file holds would
// cost an allocation of up to 4 GiB; such a file is refused first.
bool png_chunks_fit(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = sizeof k_png_signature;
    while (size - at >= 12) {
        const std::uint32_t length = std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                     std::uint32_t{data[at + 2]} << 8 | std::uint32_t{data[at + 3]};
        if (length > size - at - 12)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + std::size_t{length};
    }
    return true;
}

// The format D3DX names for a TGA's image type, pixel depth and alpha bits.
format tga_format(const std::uint8_t* data, std::size_t size)
{
    if (size < 18)
        return format::k_unknown;
    const std::uint8_t type = data[2] & 0xF7;  // the RLE variants (9-11) as their plain types
    const std::uint8_t bits = data[16];
    const bool alpha = (data[17] & 0x0F) != 0;
    switch (type) {
    case 1:
        return format::k_p8;
    case 2:
        if (bits == 15 || bits == 16)
            return alpha ? format::k_a1r5g5b5 : format::k_x1r5g5b5;
        if (bits == 24)
            return format::k_r8g8b8;
        if (bits == 32)
            return alpha ? format::k_a8r8g8b8 : format::k_x8r8g8b8;
        return format::k_unknown;
    case 3:
        return bits == 16 ? format::k_a8l8 : format::k_l8;
    default:
        return format::k_unknown;
    }
}

// A TGA must hold all its pixels (stb_image would read missing ones as zero): an
// uncompressed one byte for byte, a run-length one at least one packet of one pixel per
// 128 pixels, so that a few bytes cannot claim a huge image.
bool tga_truncated(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t type = data[2] & 0xF7;
    if (type != 1 && type != 2 && type != 3)
        return false;
    const bool run_length = (data[2] & 0x08) != 0;
    const std::uint64_t map_entries = data[1] != 0 ? (data[5] | data[6] << 8) : 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(data[12] | data[13] << 8) * (data[14] | data[15] << 8);
    const std::uint64_t pixel_bytes = (data[16] + 7u) / 8;
    const std::uint64_t body = run_length ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
    return 18 + data[0] + map_entries * ((data[7] + 7u) / 8) + body > size;
}

bool has_alpha(format f)
{
    return f == format::k_a8l8 || f == format::k_a8r8g8b8 || f == format::k_a1r5g5b5 ||
           f == format::k_a16b16g16r16 || f == format::k_p8;
}

}  // namespace

bool is_png(const std::uint8_t* data, std::size_t size)
{
    return size >= sizeof k_png_signature && std::memcmp(data, k_png_signature, sizeof k_png_signature) == 0;
}

hresult read_stb_image(const std::uint8_t* data, std::size_t size, bool png, bool header_only, decoded_image& out)
{
    if (size > INT_MAX)
        return k_err_invalid_data;
    const format file_format = png ? png_format(data, size) : tga_format(data, size);
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (file_format == format::k_unknown || (!png && tga_truncated(data, size)) ||
        (png && !png_chunks_fit(data, size)) ||
        !stbi_info_from_memory(data, length, &width, &height, &channels))
        return k_err_invalid_data;
    if (width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > k_max_image_edge ||
        static_cast<std::uint32_t>(height) > k_max_image_edge ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4 > k_max_decoded_bytes)
        return k_err_invalid_data;

    out.m_info.m_width = static_cast<std::uint32_t>(width);
    out.m_info.m_height = static_cast<std::uint32_t>(height);
    out.m_info.m_depth = 1;
    out.m_info.m_mip_levels = 1;
    out.m_info.m_format = file_format;
    out.m_info.m_resource_type = d3d9::resource_type::k_texture;
    out.m_info.m_image_file_format = png ? image_file_format::k_png : image_file_format::k_tga;
    out.m_format = has_alpha(file_format) ? format::k_a8r8g8b8 : format::k_x8r8g8b8;
    out.m_faces = 1;
    out.m_level_count = 1;
    out.m_levels.clear();
    if (header_only)
        return d3d9::k_ok;

    int w = 0;
    int h = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels)
        return k_err_invalid_data;
    if (w != width || h != height) {
        stbi_image_free(pixels);
        return k_err_invalid_data;
    }
    image_level level;
    level.m_width = out.m_info.m_width;
    level.m_height = out.m_info.m_height;
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    level.m_bytes.resize(count * 4);
    bool translucent = false;
    for (std::size_t i = 0; i < count; ++i) {
        const stbi_uc* p = pixels + i * 4;
        std::uint8_t* q = level.m_bytes.data() + i * 4;
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = p[3];
        translucent = translucent || p[3] != 0xFF;
    }
    stbi_image_free(pixels);
    // A transparency chunk gives alpha to a file whose format has none.
    if (translucent)
        out.m_format = format::k_a8r8g8b8;
    out.m_levels.push_back(std::move(level));
    return d3d9::k_ok;
}

}  // namespace d3dx
