/*
 * Builds 2-D and cube textures from the bytes of an image file. Both creators follow the same
 * path: the file is decoded, the request is resolved into a texture_plan, the device creates the
 * texture, and each level prepared by build_face is copied in by write_level. The plan is checked
 * in full before anything is built, and the later steps rely on its limits. The caller's info is
 * filled right after decoding, so it is set even when a later step fails.
 */
#include "platform/d3dx/texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/format_info.h"
#include "platform/d3dx/detail/decoded_image.h"
#include "platform/d3dx/detail/image_filter.h"
#include "platform/d3dx/errors.h"

namespace d3dx {

namespace {

using d3d9::format;

// What the caller asked for, with D3DX's default and from-file values made concrete.
struct texture_plan {
    // Size of level 0 after make_plan; level n is this shifted right by n, but at least 1.
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::uint32_t m_levels = 0;
    format m_format = format::k_unknown;
    std::uint32_t m_filter = 0;
    std::uint32_t m_mip_filter = 0;
    // 0 means that no colour is keyed out.
    d3d9::color m_color_key = 0;
};

// The file's own size is used for each of these values, without rounding to a power of two: a
// 100x60 image stays 100x60.
bool takes_file_value(std::uint32_t v)
{
    return v == 0 || v == k_default || v == k_default_nonpow2 || v == k_from_file;
}

// These two formats share one byte layout and differ only in the meaning of the fourth byte, so
// one can stand in for the other without converting colours. Scaling, filtering and colour keying
// are done for them alone.
bool is_32_bit(format f)
{
    return f == format::k_a8r8g8b8 || f == format::k_x8r8g8b8;
}

// Fields are filled in as the checks proceed, so out is usable only when this succeeds.
hresult make_plan(const decoded_image& image, std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                  format f, std::uint32_t filter, std::uint32_t mip_filter, d3d9::color color_key, texture_plan& out)
{
    out.m_width = takes_file_value(width) ? image.m_info.m_width : width;
    out.m_height = takes_file_value(height) ? image.m_info.m_height : height;
    if (out.m_width > k_max_image_edge || out.m_height > k_max_image_edge)
        return d3d9::k_err_invalid_call;
    out.m_filter = filter_kind(filter, k_filter_triangle);
    out.m_mip_filter = filter_kind(mip_filter, k_filter_box);
    if (out.m_filter == 0 || out.m_mip_filter == 0)
        return d3d9::k_err_invalid_call;

    // The comparison is with the decoded format, not the one reported in m_info: a 24-bit PNG
    // without transparency decodes to X8R8G8B8, so asking for R8G8B8 is refused, while A8R8G8B8 is
    // accepted.
    if (f == format::k_unknown || f == k_format_from_file)
        out.m_format = image.m_format;
    else if (f == image.m_format || (is_32_bit(f) && is_32_bit(image.m_format)))
        out.m_format = f;
    else
        return d3d9::k_err_invalid_call;

    // The chain length caps every request: where it is 9, asking for 20 levels gives 9.
    const std::uint32_t chain = d3d9::full_mip_chain(out.m_width, out.m_height);
    if (mip_levels == 0 || mip_levels == k_default)
        out.m_levels = chain;
    else if (mip_levels == k_from_file)
        out.m_levels = std::min(image.m_level_count, chain);
    else
        out.m_levels = std::min(mip_levels, chain);

    if (!is_32_bit(image.m_format)) {
        // Block-compressed data is used as stored: it is neither scaled nor filtered,
        // so the texture has at most the file's levels.
        if (out.m_width != image.m_info.m_width || out.m_height != image.m_info.m_height)
            return d3d9::k_err_invalid_call;
        // build_face fetches each planned level from the file in this case, so the plan may not go
        // past the stored ones. With a chain of 9 and 4 levels in the file, a request for the full
        // chain gives 4.
        out.m_levels = std::min(out.m_levels, image.m_level_count);
    }
    out.m_color_key = color_key;

    // Summed in 64 bits and checked before build_face allocates anything. The shorter side stays
    // at 1 once it runs out: 256x64 has 2x1 at level 7. All faces of the file count, even when a
    // 2-D texture takes just the first.
    std::uint64_t total = 0;
    for (std::uint32_t level = 0; level < out.m_levels; ++level)
        total += level_bytes(out.m_format, std::max(1u, out.m_width >> level), std::max(1u, out.m_height >> level));
    if (total * image.m_faces > k_max_decoded_bytes)
        return d3d9::k_err_invalid_call;
    return d3d9::k_ok;
}

// The levels of one face as the texture gets them.
std::vector<image_level> build_face(const decoded_image& image, std::uint32_t face, const texture_plan& plan)
{
    std::vector<image_level> levels;
    levels.reserve(plan.m_levels);
    if (!is_32_bit(image.m_format)) {
        for (std::uint32_t level = 0; level < plan.m_levels; ++level)
            levels.push_back(image.level(face, level));
        return levels;
    }
    // The file's smaller levels fit only if the top size is unchanged. With 3 stored levels and 5
    // planned, levels 0 to 2 come from the file and 3 and 4 are filtered down from level 2; after
    // a resize, every level below the top derives from the scaled one.
    const bool same_size = plan.m_width == image.m_info.m_width && plan.m_height == image.m_info.m_height;
    for (std::uint32_t level = 0; level < plan.m_levels; ++level) {
        if (same_size && level < image.m_level_count) {
            levels.push_back(image.level(face, level));
            if (plan.m_color_key != 0)
                apply_color_key(levels.back(), plan.m_color_key);
        } else if (level == 0) {
            image_level top = image.level(face, 0);
            // Keyed before scaling, since filtering blends neighbouring pixels and the results
            // would no longer match the key. Generated levels inherit the effect from the level
            // above and are not keyed again.
            if (plan.m_color_key != 0)
                apply_color_key(top, plan.m_color_key);
            levels.push_back(scale_level(top, plan.m_width, plan.m_height, plan.m_filter));
        } else if (plan.m_mip_filter == k_filter_none) {
            // No filtering: the level stays as the device made it.
            image_level empty;
            // A level with a size but no bytes, which write_level skips. The filter is the same
            // for the whole plan, so next_mip_level is never handed such a level.
            empty.m_width = std::max(1u, plan.m_width >> level);
            empty.m_height = std::max(1u, plan.m_height >> level);
            levels.push_back(std::move(empty));
        } else {
            levels.push_back(next_mip_level(levels.back(), plan.m_mip_filter));
        }
    }
    // Done last, over the finished levels, so that alpha from the file, from keying or from
    // filtering all ends up opaque. The bytes are in B, G, R, A order, hence the start at 3.
    if (plan.m_format == format::k_x8r8g8b8) {
        for (image_level& l : levels) {
            for (std::size_t i = 3; i < l.m_bytes.size(); i += 4)
                l.m_bytes[i] = 0xFF;
        }
    }
    return levels;
}

// Copies packed rows into a locked level; an empty source leaves the level alone.
template <class lock_fn, class unlock_fn>
hresult write_level(const image_level& level, format f, lock_fn lock, unlock_fn unlock)
{
    if (level.m_bytes.empty())
        return d3d9::k_ok;
    d3d9::locked_rect locked;
    const hresult hr = lock(locked);
    if (d3d9::failed(hr))
        return hr;
    const std::uint32_t row = d3d9::row_pitch(f, level.m_width);
    const std::uint32_t rows = d3d9::row_count(f, level.m_height);
    auto* dst = static_cast<std::uint8_t*>(locked.m_bits);
    // The source rows are packed while the locked rows are m_pitch apart: at 5 pixels of 32 bits,
    // the source advances 20 bytes a row, and the target by whatever the device chose.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * locked.m_pitch, level.m_bytes.data() + std::size_t{y} * row,
                    row);
    return unlock();
}

hresult decode(const void* data, std::uint32_t size, decoded_image& image, image_info* info)
{
    const hresult hr = decode_image(static_cast<const std::uint8_t*>(data), size, image);
    if (d3d9::succeeded(hr) && info)
        *info = image.m_info;
    return hr;
}

}  // namespace

hresult get_image_info_from_file_in_memory(const void* data, std::uint32_t size, image_info* info)
{
    if (!data || size == 0)
        return d3d9::k_err_invalid_call;
    // Read into a local first, so the caller's info is left untouched on failure. A null info just
    // tests whether the data can be read.
    image_info read;
    const hresult hr = read_image_info(static_cast<const std::uint8_t*>(data), size, read);
    if (d3d9::succeeded(hr) && info)
        *info = read;
    return hr;
}

hresult create_texture_from_file_in_memory_ex(d3d9::device* device, const void* data, std::uint32_t size,
                                              std::uint32_t width, std::uint32_t height, std::uint32_t mip_levels,
                                              std::uint32_t usage, format f, d3d9::pool pool, std::uint32_t filter,
                                              std::uint32_t mip_filter, d3d9::color color_key, image_info* info,
                                              palette_entry*, d3d9::texture** out)
{
    if (!device || !data || size == 0 || !out)
        return d3d9::k_err_invalid_call;
    decoded_image image;
    hresult hr = decode(data, size, image, info);
    if (d3d9::failed(hr))
        return hr;
    texture_plan plan;
    hr = make_plan(image, width, height, mip_levels, f, filter, mip_filter, color_key, plan);
    if (d3d9::failed(hr))
        return hr;
    // A cube map read as a 2-D texture gives its first face.
    const std::vector<image_level> levels = build_face(image, 0, plan);

    d3d9::texture* texture = nullptr;
    hr = device->create_texture(plan.m_width, plan.m_height, plan.m_levels, usage, plan.m_format, pool, &texture);
    if (d3d9::failed(hr))
        return hr;
    // Stops at the first level that fails, keeping its error in hr for the check below. The
    // lambdas hide the differing lock signatures, so write_level serves cube textures too.
    for (std::uint32_t level = 0; level < plan.m_levels && d3d9::succeeded(hr); ++level) {
        hr = write_level(
            levels[level], plan.m_format,
            [&](d3d9::locked_rect& locked) { return texture->lock_rect(level, locked, nullptr, 0); },
            [&] { return texture->unlock_rect(level); });
    }
    // The caller receives nothing on failure, so the half-filled texture is released here; *out is
    // written only on success.
    if (d3d9::failed(hr)) {
        texture->release();
        return hr;
    }
    *out = texture;
    return d3d9::k_ok;
}

hresult create_cube_texture_from_file_in_memory_ex(d3d9::device* device, const void* data, std::uint32_t size,
                                                   std::uint32_t edge, std::uint32_t mip_levels, std::uint32_t usage,
                                                   format f, d3d9::pool pool, std::uint32_t filter,
                                                   std::uint32_t mip_filter, d3d9::color color_key, image_info* info,
                                                   palette_entry*, d3d9::cube_texture** out)
{
    if (!device || !data || size == 0 || !out)
        return d3d9::k_err_invalid_call;
    decoded_image image;
    hresult hr = decode(data, size, image, info);
    if (d3d9::failed(hr))
        return hr;
    // Tested after decoding, so info already describes the file when a plain image is refused.
    if (image.m_faces != 6)
        return k_err_invalid_data;
    texture_plan plan;
    hr = make_plan(image, edge, edge, mip_levels, f, filter, mip_filter, color_key, plan);
    if (d3d9::failed(hr))
        return hr;

    d3d9::cube_texture* cube = nullptr;
    hr = device->create_cube_texture(plan.m_width, plan.m_levels, usage, plan.m_format, pool, &cube);
    if (d3d9::failed(hr))
        return hr;
    // Faces are built and written one at a time, so the prepared levels of only one face are in
    // memory beside the decoded image. The face index serves both as the file's face number and as
    // the cube_face value, so the two orders must agree.
    for (std::uint32_t face = 0; face < 6 && d3d9::succeeded(hr); ++face) {
        const auto cube_face = static_cast<d3d9::cube_face>(face);
        const std::vector<image_level> levels = build_face(image, face, plan);
        for (std::uint32_t level = 0; level < plan.m_levels && d3d9::succeeded(hr); ++level) {
            hr = write_level(
                levels[level], plan.m_format,
                [&](d3d9::locked_rect& locked) { return cube->lock_rect(cube_face, level, locked, nullptr, 0); },
                [&] { return cube->unlock_rect(cube_face, level); });
        }
    }
    if (d3d9::failed(hr)) {
        cube->release();
        return hr;
    }
    *out = cube;
    return d3d9::k_ok;
}

}  // namespace d3dx
