#pragma once

// The null back-end: Direct3D without a graphics card. Everything lives in memory;
// tests script what the adapters offer (modes, caps, formats, failures) and drive a
// device through lost and not-reset states, and read back the calls it recorded.
// Devices are made for windows of the window service (null windows do); a zero
// back-buffer size takes the window's client size.

#include <array>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "platform/d3d9/interfaces.h"

namespace d3d9::null {

struct adapter_setup {
    adapter_identifier m_identifier;
    caps m_caps;
    display_mode m_current_mode;
    // Modes of every format; each format's modes are enumerated in this order.
    std::vector<display_mode> m_modes;
};

struct setup {
    std::vector<adapter_setup> m_adapters;
    // Display formats check_device_type accepts; the back buffer is the same format
    // or its alpha twin (A8R8G8B8 on X8R8G8B8).
    std::set<format> m_windowed_formats;
    std::set<format> m_fullscreen_formats;
    // Formats check_device_format accepts by usage.
    std::set<format> m_depth_formats;
    std::set<format> m_render_target_formats;
    std::set<format> m_texture_formats;
    // Depth formats that pass check_device_format but fail check_depth_stencil_match.
    std::set<format> m_unmatched_depth_formats;
    hresult m_display_mode_result = k_ok;
    hresult m_create_device_result = k_ok;
    bool m_direct3d_unavailable = false;
};

// One adapter with windowed and full-screen X8R8G8B8 and R5G6B5 modes at 60 and
// 75 Hz, the usual depth formats and shader model 3 caps.
setup default_setup();
// The setup the null objects read at every call; tests change it freely.
setup& current();
void restore_default();

struct clear_record {
    std::uint32_t m_flags = 0;
    color m_color = 0;
    float m_z = 0.0f;
    std::uint32_t m_stencil = 0;
    std::vector<rect> m_rects;
};

struct draw_record {
    primitive_type m_type = primitive_type::k_triangle_list;
    std::uint32_t m_primitive_count = 0;
    bool m_indexed = false;
    bool m_user_memory = false;
    std::uint32_t m_fvf = 0;
    surface* m_target = nullptr;
    // Indexed draws: the index range and the vertex range given.
    std::uint32_t m_start_index = 0;
    std::uint32_t m_min_index = 0;
    std::uint32_t m_vertex_count = 0;
    // What the draw read besides its vertices: the texture of stage 0 and vertex
    // shader constant register c0.
    base_texture* m_texture0 = nullptr;
    std::array<float, 4> m_vs_c0{};
    // User-memory draws: copies of the vertices from the first index on (vertex
    // count x stride bytes, or those of the primitives without indices) and of the
    // indices.
    std::vector<std::uint8_t> m_user_vertex_data;
    std::vector<std::uint32_t> m_user_index_data;
};

struct lock_record {
    surface* m_surface = nullptr;
    std::uint32_t m_flags = 0;
};

// A vertex or index buffer lock, recorded when it ends (at the unlock).
struct buffer_lock_record {
    resource* m_buffer = nullptr;
    std::uint32_t m_offset = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_flags = 0;
};

// The scriptable state and the records of one null device.
struct device_control {
    // test_cooperative_level gives these first, one a call, then the level.
    std::deque<hresult> m_cooperative_sequence;
    hresult m_cooperative_level = k_ok;
    // Reset gives these first, one a call (a failure leaves the device unreset);
    // after them a Reset fails only while a default-pool resource or a swap-chain
    // surface still has a reference.
    std::deque<hresult> m_reset_results;

    std::uint32_t m_reset_calls = 0;
    std::vector<present_parameters> m_resets;
    std::uint32_t m_presents = 0;
    std::uint32_t m_scenes = 0;
    std::vector<clear_record> m_clears;
    std::vector<draw_record> m_draws;
    // Surface locks (standalone surfaces and texture levels), in order.
    std::vector<lock_record> m_locks;
    // Vertex and index buffer locks, in order.
    std::vector<buffer_lock_record> m_buffer_locks;

    void lose() { m_cooperative_level = k_err_device_lost; }
    void make_resettable() { m_cooperative_level = k_err_device_not_reset; }
};

// The control of a null device; throws std::invalid_argument for any other device.
device_control& control(device& d);

// Creates the null Direct3D object (direct3d_create9 does when the null back-end is selected).
direct3d* create_direct3d();

}  // namespace d3d9::null
