// Time to decode 50 PNG files of 512 x 512 into managed textures with full mip chains,
// on the real back-end when an (offscreen) window can be had, else on the null one.
// Prints: figure texture_load_50_ms = VALUE ms

#include <stb_image_write.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/texture.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"

namespace {

constexpr int k_edge = 512;
constexpr int k_files = 50;

// A PNG with smooth gradients and some noise, so that it compresses as pictures do.
std::vector<std::uint8_t> make_png(int seed)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(k_edge) * k_edge * 4);
    // A different start for each seed, so the files differ in their noise as well as in the red
    // gradient.
    std::uint32_t noise = 0x9E3779B9u * static_cast<std::uint32_t>(seed + 1);
    for (int y = 0; y < k_edge; ++y) {
        for (int x = 0; x < k_edge; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, which makes the sequence the same on each
            // run.
            noise = noise * 1664525u + 1013904223u;
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * k_edge + x) * 4];
            // Wraps past 255: at x = 511 and seed 49 the sum is 304, stored as 48.
            p[0] = static_cast<std::uint8_t>(x / 2 + seed);
            p[1] = static_cast<std::uint8_t>(y / 2);
            // The shift keeps the top three bits of the noise, which adds 0 to 7 to the blue
            // gradient.
            p[2] = static_cast<std::uint8_t>((x + y) / 4 + (noise >> 29));
            p[3] = 255;
        }
    }
    std::vector<std::uint8_t> out;
    // The encoder hands its output to the callback, which appends, so the result is right however
    // many pieces it comes in. The last argument is the row stride in bytes, 2048 here.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* o = static_cast<std::vector<std::uint8_t>*>(context);
            o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, k_edge, k_edge, 4, rgba.data(), k_edge * 4);
    return out;
}

// Passes window and d3d back through the references because main must keep them until the device
// is released. Null means that the window, the Direct3D object or the device could not be had.
d3d9::device* make_device(win32::hwnd& window, d3d9::direct3d*& d3d)
{
    win32::wndclassex wc;
    wc.wnd_proc = &win32::def_window_proc;
    wc.class_name = L"texture_load_bench";
    const win32::atom cls = win32::register_class_ex(wc);
    window = win32::create_window_ex(0, cls, L"texture load bench", 0, 0, 0, 64, 64, win32::get_desktop_window(),
                                     nullptr, nullptr);
    d3d = window ? d3d9::direct3d_create9(d3d9::k_sdk_version) : nullptr;
    if (!d3d)
        return nullptr;
    d3d9::present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = d3d9::swap_effect::k_discard;
    d3d9::device* device = nullptr;
    if (d3d9::failed(d3d->create_device(0, d3d9::device_type::k_hal, window, d3d9::k_create_hardware_vertex_processing,
                                        p, &device)))
        return nullptr;
    return device;
}

}  // namespace

int main()
{
    // The final 0 keeps a value already in the environment. It has to be set before the real
    // back-end opens a window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // All files are encoded before the clock starts, so PNG compression is not in the figure.
    std::vector<std::vector<std::uint8_t>> files;
    for (int i = 0; i < k_files; ++i)
        files.push_back(make_png(i));

    win32::select_backend(win32::backend::k_real);
    win32::hwnd window = nullptr;
    d3d9::direct3d* d3d = nullptr;
    d3d9::device* device = make_device(window, d3d);
    const char* backend = "real";
    // Second attempt on the null back-end; the name printed at the end tells which one the figure
    // belongs to.
    if (!device) {
        win32::select_backend(win32::backend::k_null);
        device = make_device(window, d3d);
        backend = "null";
    }
    if (!device) {
        std::fprintf(stderr, "texture_load_bench: no device\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<std::uint8_t>& file : files) {
        d3d9::texture* t = nullptr;
        // Zero width and height take the size from the file, and zero levels ask for the full mip
        // chain.
        if (d3d9::failed(d3dx::create_texture_from_file_in_memory_ex(
                device, file.data(), static_cast<std::uint32_t>(file.size()), 0, 0, 0, 0, d3d9::format::k_unknown,
                d3d9::pool::k_managed, d3dx::k_default, d3dx::k_default, 0, nullptr, nullptr, &t))) {
            std::fprintf(stderr, "texture_load_bench: a texture failed\n");
            return 1;
        }
        // Released inside the timed loop, so the figure includes the release and textures do not
        // pile up.
        t->release();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("back-end: %s\n", backend);
    std::printf("figure texture_load_50_ms = %.1f ms\n", ms);
    // Released in the reverse order of creation: the device was made from d3d and draws to the
    // window.
    device->release();
    d3d->release();
    win32::destroy_window(window);
    return 0;
}
