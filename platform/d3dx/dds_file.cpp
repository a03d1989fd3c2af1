/*
 * Reads DDS files into a decoded_image, either the description alone or the pixels too. read_dds
 * checks the header, matches the pixel format against two tables, and adds up the bytes needed
 * before it allocates or copies pixel data. Compressed levels are copied as they are, while
 * uncompressed ones go through convert_rgb and end as four bytes per pixel. The output is written
 * only after every check has passed, so a refused file leaves it unchanged.
 */
#include "platform/d3dx/detail/dds_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/d3d9/format_info.h"
#include "platform/d3dx/errors.h"

namespace d3dx {

namespace {

using d3d9::format;

constexpr std::size_t k_header_bytes = 128;  // magic and DDS_HEADER
constexpr std::uint32_t k_header_size = 124;
constexpr std::uint32_t k_pixel_format_size = 32;

constexpr std::uint32_t k_flag_mipmap_count = 0x20000;  // DDSD_MIPMAPCOUNT
constexpr std::uint32_t k_pf_alpha_pixels = 0x1;        // DDPF_ALPHAPIXELS
constexpr std::uint32_t k_pf_fourcc = 0x4;              // DDPF_FOURCC
constexpr std::uint32_t k_pf_rgb = 0x40;                // DDPF_RGB
constexpr std::uint32_t k_caps2_cube_map = 0x200;       // DDSCAPS2_CUBEMAP
constexpr std::uint32_t k_caps2_all_faces = 0xFC00;     // DDSCAPS2_CUBEMAP_POSITIVEX ... NEGATIVEZ
constexpr std::uint32_t k_caps2_volume = 0x200000;      // DDSCAPS2_VOLUME

// Packs the characters with the first in the low byte, the order read32 gives for the same bytes
// in a file: "DXT1" becomes 0x31545844. The cast to unsigned char stops a negative char from
// spreading its sign into the higher bytes.
constexpr std::uint32_t fourcc(const char (&c)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24;
}

struct compressed_format {
    std::uint32_t m_fourcc;
    format m_format;
};

constexpr std::array k_compressed{
    compressed_format{fourcc("DXT1"), format::k_dxt1}, compressed_format{fourcc("DXT2"), format::k_dxt2},
    compressed_format{fourcc("DXT3"), format::k_dxt3}, compressed_format{fourcc("DXT4"), format::k_dxt4},
    compressed_format{fourcc("DXT5"), format::k_dxt5},
};

// Uncompressed layouts by bit count and channel masks; each is kept as 32-bit BGRA.
struct rgb_format {
    std::uint32_t m_bits;
    std::uint32_t m_red;
    std::uint32_t m_green;
    std::uint32_t m_blue;
    std::uint32_t m_alpha;
    format m_format;
};

// A layout must match in bit count and all four masks. The rows differ from each other, so at most
// one fits; an alpha mask of 0 marks a layout without alpha.
constexpr std::array k_rgb{
    rgb_format{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, format::k_a8r8g8b8},
    rgb_format{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, format::k_x8r8g8b8},
    rgb_format{32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, format::k_a8b8g8r8},
    rgb_format{32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, format::k_x8b8g8r8},
    rgb_format{24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, format::k_r8g8b8},
};

// Builds the value byte by byte, so the result does not depend on the host's byte order or on the
// alignment of p.
std::uint32_t read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The byte of a pixel that holds the channel of a byte-aligned mask.
std::uint32_t byte_of(std::uint32_t mask)
{
    std::uint32_t index = 0;
    while (mask > 0xFF) {
        mask >>= 8;
        ++index;
    }
    return index;
}

// Expects tightly packed rows and a src that holds width x height x stride bytes; read_dds has
// checked this against the file size. For the layout with red mask 0x000000FF, red is read from
// byte 0 and written to byte 2, which swaps red and blue.
void convert_rgb(const std::uint8_t* src, const rgb_format& layout, image_level& level)
{
    const std::uint32_t stride = layout.m_bits / 8;
    const std::uint32_t r = byte_of(layout.m_red);
    const std::uint32_t g = byte_of(layout.m_green);
    const std::uint32_t b = byte_of(layout.m_blue);
    const std::uint32_t a = byte_of(layout.m_alpha);
    const std::size_t pixels = static_cast<std::size_t>(level.m_width) * level.m_height;
    level.m_bytes.resize(pixels * 4);
    std::uint8_t* out = level.m_bytes.data();
    for (std::size_t i = 0; i < pixels; ++i, src += stride, out += 4) {
        out[0] = src[b];
        out[1] = src[g];
        out[2] = src[r];
        // Without an alpha mask the pixel becomes opaque; whatever the fourth byte of a 32-bit
        // source holds is dropped.
        out[3] = layout.m_alpha != 0 ? src[a] : 0xFF;
    }
}

}  // namespace

bool is_dds(const std::uint8_t* data, std::size_t size)
{
    // The size test comes first so that memcmp never reads past a shorter input.
    return size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

hresult read_dds(const std::uint8_t* data, std::size_t size, bool header_only, decoded_image& out)
{
    if (!is_dds(data, size) || size < k_header_bytes)
        return k_err_invalid_data;
    // Offsets below count from the end of the four-byte magic, so the pixel format at h + 72 lies
    // at byte 76 of the file.
    const std::uint8_t* h = data + 4;
    const std::uint32_t flags = read32(h + 4);
    const std::uint32_t height = read32(h + 8);
    const std::uint32_t width = read32(h + 12);
    const std::uint32_t mip_count = read32(h + 24);
    const std::uint8_t* pf = h + 72;
    const std::uint32_t pf_flags = read32(pf + 4);
    const std::uint32_t pf_fourcc = read32(pf + 8);
    const std::uint32_t caps2 = read32(h + 108);
    if (read32(h) != k_header_size || read32(pf) != k_pixel_format_size)
        return k_err_invalid_data;
    if (width == 0 || height == 0 || width > k_max_image_edge || height > k_max_image_edge)
        return k_err_invalid_data;
    if ((caps2 & k_caps2_volume) != 0)
        return k_err_invalid_data;
    const bool cube = (caps2 & k_caps2_cube_map) != 0;
    // A cube map must have all six faces and be square; partial ones are refused, which lets the
    // face count below be simply 6 or 1.
    if (cube && ((caps2 & k_caps2_all_faces) != k_caps2_all_faces || width != height))
        return k_err_invalid_data;

    format file_format = format::k_unknown;
    const rgb_format* rgb = nullptr;
    // The FourCC flag wins when both flags are set. A code that is not in the table leaves the
    // format unknown and the file is refused.
    if ((pf_flags & k_pf_fourcc) != 0) {
        for (const compressed_format& c : k_compressed) {
            if (c.m_fourcc == pf_fourcc)
                file_format = c.m_format;
        }
    } else if ((pf_flags & k_pf_rgb) != 0) {
        const std::uint32_t bits = read32(pf + 12);
        // The mask counts only when the flag says that alpha is present; otherwise 0 selects a row
        // without alpha, even if the field holds something.
        const std::uint32_t alpha = (pf_flags & k_pf_alpha_pixels) != 0 ? read32(pf + 28) : 0;
        for (const rgb_format& f : k_rgb) {
            if (f.m_bits == bits && f.m_red == read32(pf + 16) && f.m_green == read32(pf + 20) &&
                f.m_blue == read32(pf + 24) && f.m_alpha == alpha)
                rgb = &f;
        }
        if (rgb)
            file_format = rgb->m_format;
    }
    if (file_format == format::k_unknown)
        return k_err_invalid_data;

    // A count of 0, or one without its flag, means just the top level.
    const std::uint32_t levels = (flags & k_flag_mipmap_count) != 0 && mip_count > 0 ? mip_count : 1;
    // Bounds the count taken from the file, so the loops and the shifts by level below stay small.
    if (levels > d3d9::full_mip_chain(width, height))
        return k_err_invalid_data;
    const std::uint32_t faces = cube ? 6 : 1;

    // What the file must hold and what decoding keeps, checked before any allocation.
    const format kept = rgb ? (rgb->m_alpha != 0 ? format::k_a8r8g8b8 : format::k_x8r8g8b8) : file_format;
    // 64-bit sums, kept apart because the two sizes can differ. A 24-bit 4 x 4 image with 3 levels
    // needs 48 + 12 + 3 = 63 bytes in the file but 64 + 16 + 4 = 84 once decoded.
    std::uint64_t file_bytes = 0;
    std::uint64_t kept_bytes = 0;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // The shorter edge reaches 0 first and is held at 1: 8 x 2 at level 2 is 2 x 1.
        const std::uint32_t w = std::max(1u, width >> level);
        const std::uint32_t ht = std::max(1u, height >> level);
        file_bytes += rgb ? static_cast<std::uint64_t>(w) * ht * (rgb->m_bits / 8) : level_bytes(file_format, w, ht);
        kept_bytes += level_bytes(kept, w, ht);
    }
    file_bytes *= faces;
    kept_bytes *= faces;
    // The subtraction cannot wrap, since size was checked to be at least 128. Extra bytes after
    // the last level are accepted and ignored.
    if (file_bytes > size - k_header_bytes || kept_bytes > k_max_decoded_bytes)
        return k_err_invalid_data;

    out.m_info.m_width = width;
    out.m_info.m_height = height;
    out.m_info.m_depth = 1;
    out.m_info.m_mip_levels = levels;
    // Reports the format stored in the file, while m_format below is that of the decoded bytes: a
    // 24-bit file shows k_r8g8b8 here and k_x8r8g8b8 there.
    out.m_info.m_format = file_format;
    out.m_info.m_resource_type = cube ? d3d9::resource_type::k_cube_texture : d3d9::resource_type::k_texture;
    out.m_info.m_image_file_format = image_file_format::k_dds;
    out.m_format = kept;
    out.m_faces = faces;
    out.m_level_count = levels;
    out.m_levels.clear();
    if (header_only)
        return d3d9::k_ok;

    out.m_levels.reserve(static_cast<std::size_t>(faces) * levels);
    const std::uint8_t* src = data + k_header_bytes;
    // The file stores each face with its whole mip chain before the next face, and m_levels keeps
    // that order: a level is found at face * levels + level.
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            image_level l;
            l.m_width = std::max(1u, width >> level);
            l.m_height = std::max(1u, height >> level);
            if (rgb) {
                convert_rgb(src, *rgb, l);
                src += static_cast<std::size_t>(l.m_width) * l.m_height * (rgb->m_bits / 8);
            } else {
                const auto bytes = static_cast<std::size_t>(level_bytes(file_format, l.m_width, l.m_height));
                l.m_bytes.assign(src, src + bytes);
                // Advances by the same amounts that were summed into file_bytes, so src never
                // passes the end of the data.
                src += bytes;
            }
            out.m_levels.push_back(std::move(l));
        }
    }
    return d3d9::k_ok;
}

}  // namespace d3dx
