// Image files from data meet the texture decoders: every file must give a texture or
// an error, never a crash, a read past the data or an unbounded allocation.
#include <cstddef>
#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/null_backend.h"
#include "platform/d3dx/texture.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"

namespace {

// One null device for the whole run.
d3d9::device* null_device()
{
    static d3d9::device* device = [] {
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"texture_fuzz";
        const win32::atom cls = win32::register_class_ex(wc);
        const win32::hwnd window = win32::create_window_ex(0, cls, L"texture fuzz", 0, 0, 0, 64, 64,
                                                           win32::get_desktop_window(), nullptr, nullptr);
        d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        d3d9::device* d = nullptr;
        if (!d3d || d3d9::failed(d3d->create_device(0, d3d9::device_type::k_hal, window,
                                                    d3d9::k_create_hardware_vertex_processing, p, &d)))
            __builtin_trap();
        return d;
    }();
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);
    d3dx::image_info info;
    const bool header = d3d9::succeeded(d3dx::get_image_info_from_file_in_memory(data, length, &info));
    d3d9::texture* texture = nullptr;
    if (d3d9::succeeded(d3dx::create_texture_from_file_in_memory_ex(
            null_device(), data, length, 0, 0, 0, 0, d3d9::format::k_unknown, d3d9::pool::k_managed,
            d3dx::k_default, d3dx::k_default, 0, &info, nullptr, &texture))) {
        // A file that decodes has a readable header.
        if (!header)
            __builtin_trap();
        texture->release();
    }
    d3d9::cube_texture* cube = nullptr;
    if (d3d9::succeeded(d3dx::create_cube_texture_from_file_in_memory_ex(
            null_device(), data, length, 0, 0, 0, d3d9::format::k_unknown, d3d9::pool::k_managed, d3dx::k_default,
            d3dx::k_default, 0, &info, nullptr, &cube)))
        cube->release();
    return 0;
}
