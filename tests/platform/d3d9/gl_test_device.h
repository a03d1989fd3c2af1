#pragma once

// The real back-end's device on an offscreen window, and the reading back of what a
// frame drew, for the tests that look at pixels.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/win32/backend.h"
#include "tests/platform/d3d9/test_window.h"
#include "tests/support/back_buffer.h"

namespace d3d9_test {

// The back buffer's pixels as ARGB, row 0 at the top.
inline std::vector<std::uint32_t> read_back_buffer(d3d9::device& device)
{
    return test_support::read_back_buffer(device).m_argb;
}

// Writes ARGB pixels as a PNG beside the test binary, to look at.
inline void save_png(const std::vector<std::uint32_t>& argb, int width, int height, const std::string& name,
                     bool opaque = true)
{
    test_support::write_png(argb, width, height, std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / name, opaque);
}

// The real back-end on an offscreen SDL window: must work wherever the tests run,
// so nothing here skips.
class gl_test_fixture : public ::testing::Test {
protected:
    static d3d9::present_parameters windowed(bool depth = false, d3d9::format depth_format = d3d9::format::k_d24s8)
    {
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        p.m_enable_auto_depth_stencil = depth;
        p.m_auto_depth_stencil_format = depth_format;
        p.m_presentation_interval = d3d9::k_present_interval_immediate;
        return p;
    }

    // Call through ASSERT_NO_FATAL_FAILURE: a failure leaves no device.
    void open(int width, int height, d3d9::present_parameters p = windowed())
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<test_window>(width, height);
        ASSERT_NE(m_window->handle(), nullptr) << "no offscreen window: " << SDL_GetError();
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        ASSERT_EQ(m_d3d->create_device(0, d3d9::device_type::k_hal, m_window->handle(),
                                       d3d9::k_create_hardware_vertex_processing, p, &m_device),
                  d3d9::k_ok)
            << "no OpenGL 3.3 context with clip control: " << SDL_GetError();
        m_present = p;
    }

    void TearDown() override
    {
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        if (m_d3d) {
            EXPECT_EQ(m_d3d->release(), 0u);
        }
        m_window.reset();
        win32::select_backend(win32::backend::k_null);
    }

    std::vector<std::uint32_t> read_back_buffer() { return d3d9_test::read_back_buffer(*m_device); }

    std::unique_ptr<test_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    d3d9::device* m_device = nullptr;
    // As the device filled them in.
    d3d9::present_parameters m_present;
};

}  // namespace d3d9_test
