#pragma once

// Textures and cube textures made from image files in memory (TGA, PNG, DDS), with
// the image information the loaders log. The layer decodes the files itself.

#include <cstdint>

#include "platform/d3d9/interfaces.h"

namespace d3dx {

using d3d9::hresult;

// D3DXIMAGE_FILEFORMAT.
enum class image_file_format : std::uint32_t {
    k_bmp = 0,
    k_jpg = 1,
    k_tga = 2,
    k_png = 3,
    k_dds = 4,
    k_ppm = 5,
    k_dib = 6,
    k_hdr = 7,
    k_pfm = 8,
};

// D3DXIMAGE_INFO: what the file holds (not what the texture was made with): its size,
// depth 1 for 2-D and cube images, the mip levels stored in the file, the pixel
// format of the file's data, the kind of resource it describes and the file format.
struct image_info {
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_depth = 0;
    std::uint32_t m_mip_levels = 0;
    d3d9::format m_format = d3d9::format::k_unknown;
    d3d9::resource_type m_resource_type = d3d9::resource_type::k_texture;
    image_file_format m_image_file_format = image_file_format::k_bmp;
};

// PALETTEENTRY. No decoded image has a palette; a given palette is left as it is.
struct palette_entry {
    std::uint8_t m_red = 0;
    std::uint8_t m_green = 0;
    std::uint8_t m_blue = 0;
    std::uint8_t m_flags = 0;
};

// Sizes and mip levels: D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE. A size of
// 0 or any of the three takes the file's size, which is kept as it is (never rounded
// up to a power of two). Mip levels 0 or k_default: the full chain; k_from_file: the
// levels the file holds.
constexpr std::uint32_t k_default = 0xFFFFFFFFu;
constexpr std::uint32_t k_default_nonpow2 = 0xFFFFFFFEu;
constexpr std::uint32_t k_from_file = 0xFFFFFFFDu;
// D3DFMT_FROM_FILE: the file's format, like D3DFMT_UNKNOWN.
constexpr d3d9::format k_format_from_file = static_cast<d3d9::format>(0xFFFFFFFDu);

// D3DX_FILTER values: the low byte is the filter, the rest are flags. k_default as the
// filter is triangle with dither, as the mip filter box.
constexpr std::uint32_t k_filter_none = 1;
constexpr std::uint32_t k_filter_point = 2;
constexpr std::uint32_t k_filter_linear = 3;
constexpr std::uint32_t k_filter_triangle = 4;
constexpr std::uint32_t k_filter_box = 5;
constexpr std::uint32_t k_filter_mirror_u = 0x10000;
constexpr std::uint32_t k_filter_mirror_v = 0x20000;
constexpr std::uint32_t k_filter_mirror_w = 0x40000;
constexpr std::uint32_t k_filter_mirror = 0x70000;
constexpr std::uint32_t k_filter_dither = 0x80000;
constexpr std::uint32_t k_filter_dither_diffusion = 0x100000;
constexpr std::uint32_t k_filter_srgb_in = 0x200000;
constexpr std::uint32_t k_filter_srgb_out = 0x400000;
constexpr std::uint32_t k_filter_srgb = 0x600000;

// D3DXGetImageInfoFromFileInMemory. D3DXERR_INVALIDDATA for data that is no image this
// layer decodes (or one whose header is inconsistent, truncated or too large).
hresult get_image_info_from_file_in_memory(const void* data, std::uint32_t size, image_info* info);

// D3DXCreateTextureFromFileInMemoryEx. A colour key other than 0 turns the pixels of
// that ARGB colour into transparent black. info (may be null) receives the file's
// information; palette may be null.
hresult create_texture_from_file_in_memory_ex(d3d9::device* device, const void* data, std::uint32_t size,
                                              std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                                              std::uint32_t usage, d3d9::format format, d3d9::pool pool,
                                              std::uint32_t filter, std::uint32_t mip_filter,
                                              d3d9::color color_key, image_info* info, palette_entry* palette,
                                              d3d9::texture** out);

// D3DXCreateCubeTextureFromFileInMemoryEx: the file must be a DDS cube map with all six
// faces; any other image is D3DXERR_INVALIDDATA.
hresult create_cube_texture_from_file_in_memory_ex(d3d9::device* device, const void* data, std::uint32_t size,
                                                   std::uint32_t edge, std::uint32_t mip_levels,
                                                   std::uint32_t usage, d3d9::format format, d3d9::pool pool,
                                                   std::uint32_t filter, std::uint32_t mip_filter,
                                                   d3d9::color color_key, image_info* info,
                                                   palette_entry* palette, d3d9::cube_texture** out);

}  // namespace d3dx
