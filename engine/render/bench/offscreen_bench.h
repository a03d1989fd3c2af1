#pragma once

// What the rendering benches share: failing loudly, the graphics device made as
// start-up makes it on an offscreen window of the real back-end, reading a frame
// back into a PNG to look at, and timing a loop against the plain OpenGL one.

#include <errno.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/app_window.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "platform/d3d9/bench/plain_gl_reference.h"
#include "platform/win32/backend.h"

namespace bench {

[[noreturn]] inline void fail(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
    std::exit(1);
}

inline void check(d3d9::hresult hr, const char* what)
{
    if (d3d9::failed(hr))
        fail(std::string(what) + " failed");
}

// Release what was made on the device before this goes.
class offscreen_device {
public:
    offscreen_device(const wchar_t* title, int width, int height, bool mixed_allowed)
    {
        win32::select_backend(win32::backend::k_real);
        if (!m_window.create(nullptr, title, width, height, false))
            fail("no window");
        m_window.set_client_size(width, height);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        if (!m_d3d)
            fail("no Direct3D");
        m_factory = std::make_unique<vask::dx9_device_factory>(m_d3d);
        m_factory->set_mixed_allowed(mixed_allowed);
        m_factory->choose_behaviour_flags();
        m_factory->select_windowed();
        m_factory->select_depth_stencil();
        m_device = m_factory->create_device(m_window.handle());
        if (!m_device)
            fail("no device");
        m_dx9 = std::make_unique<vask::dx9_device>(*m_factory, m_device);
    }
    ~offscreen_device()
    {
        m_dx9.reset();
        m_device->release();
        m_factory.reset();
        m_d3d->release();
    }
    offscreen_device(const offscreen_device&) = delete;
    offscreen_device& operator=(const offscreen_device&) = delete;

    d3d9::device* device() const { return m_device; }
    vask::dx9_device& dx9() const { return *m_dx9; }

private:
    vask::app_window m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<vask::dx9_device_factory> m_factory;
    d3d9::device* m_device = nullptr;
    std::unique_ptr<vask::dx9_device> m_dx9;
};

// The back buffer as ARGB, row 0 at the top.
inline std::vector<std::uint32_t> read_back_buffer(d3d9::device* device, int width, int height)
{
    vask::com_ptr<d3d9::surface> back;
    vask::com_ptr<d3d9::surface> copy;
    check(device->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, back.put()), "get_back_buffer");
    d3d9::surface_desc desc;
    back->get_desc(desc);
    check(device->create_offscreen_plain_surface(width, height, desc.m_format, d3d9::pool::k_system_mem, copy.put()),
          "create_offscreen_plain_surface");
    check(device->get_render_target_data(back.get(), copy.get()), "get_render_target_data");
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(width) * height);
    d3d9::locked_rect lr;
    check(copy->lock_rect(lr, nullptr, d3d9::k_lock_read_only), "lock_rect");
    for (int y = 0; y < height; ++y)
        std::memcpy(&argb[static_cast<std::size_t>(y) * width],
                    static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, static_cast<std::size_t>(width) * 4);
    copy->unlock_rect();
    return argb;
}

// ARGB rows from the top, written opaque.
inline void save_png(const std::vector<std::uint32_t>& argb, int width, int height, const char* path)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(argb.size() * 4);
    for (std::uint32_t p : argb)
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p), std::uint8_t{0xFF}});
    if (!stbi_write_png(path, width, height, 4, rgba.data(), width * 4))
        fail(std::string("cannot write ") + path);
}

// Milliseconds a frame, each frame presented and waited for; the best of the rounds,
// since the machine is shared and the other loads only ever add time.
template <class Frame>
double frame_ms(d3d9::device* device, Frame frame, int warm_up_frames, int frames, int rounds)
{
    for (int i = 0; i < warm_up_frames; ++i) {
        frame();
        device->present(nullptr, nullptr, nullptr, nullptr);
        plain_gl::finish();
    }
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            frame();
            device->present(nullptr, nullptr, nullptr, nullptr);
            plain_gl::finish();
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / frames);
    }
    return best;
}

}  // namespace bench
