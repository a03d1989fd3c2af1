/*
 * Saves a 32-bit surface as a PNG in stages: the arguments are checked, the pixels are locked
 * directly or through a system-memory copy, turned into packed RGBA bytes, encoded in memory and
 * written out. The surface is unlocked before the encoding starts. The file is opened only after
 * the encoding succeeds, so a failed one leaves an existing file as it was.
 */
#include "platform/d3dx/surface_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The writer is compiled here with static linkage, so that programs which bring
// their own copy of it still link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace d3dx {

namespace {

// Releases one reference at the end of a scope.
template <class T>
struct held {
    T* m_object = nullptr;
    // The pointer stays null until a create call fills it, so an early return releases only what
    // was obtained. A held must not be copied: each copy would release the same reference.
    ~held()
    {
        if (m_object)
            m_object->release();
    }
};

// The names are UTF-16 units; the file system takes UTF-8.
std::filesystem::path file_path(const std::wstring& path)
{
    // wchar_t may be wider than 16 bits; the cast keeps one unit per element, so a surrogate pair
    // reaches the path's conversion as two units and comes out as one character.
    std::u16string units;
    units.reserve(path.size());
    for (wchar_t c : path)
        units.push_back(static_cast<char16_t>(c));
    return std::filesystem::path(units);
}

void append_bytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

hresult save_surface_to_file(const std::wstring& path, image_file_format format, d3d9::surface* surface,
                             const palette_entry* palette, const d3d9::rect* source_rect)
{
    if (!surface || format != image_file_format::k_png || palette)
        return d3d9::k_err_invalid_call;
    d3d9::surface_desc desc;
    if (d3d9::failed(surface->get_desc(desc)))
        return d3d9::k_err_invalid_call;
    if (desc.m_format != d3d9::format::k_a8r8g8b8 && desc.m_format != d3d9::format::k_x8r8g8b8)
        return d3d9::k_err_invalid_call;
    d3d9::rect area{0, 0, static_cast<std::int32_t>(desc.m_width), static_cast<std::int32_t>(desc.m_height)};
    if (source_rect) {
        // Right and bottom are exclusive. Together these tests put all four edges inside the
        // surface and make the area at least 1x1, which the unsigned width and height below rely
        // on.
        if (source_rect->m_left < 0 || source_rect->m_top < 0 || source_rect->m_right > area.m_right ||
            source_rect->m_bottom > area.m_bottom || source_rect->m_left >= source_rect->m_right ||
            source_rect->m_top >= source_rect->m_bottom)
            return d3d9::k_err_invalid_call;
        area = *source_rect;
    }

    d3d9::surface* readable = surface;
    // Declared outside the branch because the copy must live until its pixels are read; the device
    // reference is dropped at the branch's end.
    held<d3d9::surface> copy;
    d3d9::locked_rect locked;
    if (d3d9::failed(surface->lock_rect(locked, nullptr, d3d9::k_lock_read_only))) {
        held<d3d9::device> device;
        if (d3d9::failed(surface->get_device(&device.m_object)) ||
            d3d9::failed(device.m_object->create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format,
                                                                         d3d9::pool::k_system_mem, &copy.m_object)) ||
            d3d9::failed(device.m_object->get_render_target_data(surface, copy.m_object)) ||
            d3d9::failed(copy.m_object->lock_rect(locked, nullptr, d3d9::k_lock_read_only)))
            return d3d9::k_err_invalid_call;
        readable = copy.m_object;
    }

    const auto width = static_cast<std::uint32_t>(area.m_right - area.m_left);
    const auto height = static_cast<std::uint32_t>(area.m_bottom - area.m_top);
    const bool alpha = desc.m_format == d3d9::format::k_a8r8g8b8;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // The pitch counts bytes and may exceed the pixels' width, so it is applied before the
        // cast; m_left then counts pixels. With top 2, left 3, pitch 256 and y = 1 the row starts
        // at byte 3 * 256 + 3 * 4 = 780.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.m_bits) +
                                                                  (y + area.m_top) * locked.m_pitch) +
                          area.m_left;
        for (std::uint32_t x = 0; x < width; ++x) {
            // 0x80FF4020 becomes the bytes FF 40 20 80, or FF 40 20 FF for X8R8G8B8, whose top
            // byte has no meaning.
            const std::uint32_t argb = row[x];
            rgba.push_back(static_cast<std::uint8_t>(argb >> 16));
            rgba.push_back(static_cast<std::uint8_t>(argb >> 8));
            rgba.push_back(static_cast<std::uint8_t>(argb));
            rgba.push_back(alpha ? static_cast<std::uint8_t>(argb >> 24) : 0xFF);
        }
    }
    readable->unlock_rect();

    std::vector<std::uint8_t> file;
    if (!stbi_write_png_to_func(append_bytes, &file, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                                static_cast<int>(width * 4)))
        return d3d9::k_e_fail;
    std::ofstream out(file_path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    // A failed open, write or final flush in close() leaves the stream in a failed state, so this
    // one test covers all three.
    return out ? d3d9::k_ok : d3d9::k_e_fail;
}

}  // namespace d3dx
