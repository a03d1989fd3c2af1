/*
 * Gives tests a device on the real back-end and reads its back buffer as pixels. make() selects
 * the back-end, then builds window, Direct3D object, factory, device and wrapper in that order,
 * and TearDown() undoes this in reverse before it selects the null back-end again. Derived
 * fixtures that need another size call make() from their own SetUp() in place of this one.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/app_window.h"
#include "engine/render/com_ptr.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"
#include "tests/support/back_buffer.h"

namespace vask::testing {

// The device of the real back-end made as start-up makes it, on an offscreen
// window; this must work wherever the tests run, so nothing here skips.
class real_device_fixture : public ::testing::Test {
protected:
    void SetUp() override { make(160, 120); }

    // Call it once per test: the raw pointers are overwritten here and released only in
    // TearDown().
    void make(int width, int height)
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<app_window>();
        ASSERT_TRUE(m_window->create(nullptr, L"real_device_test", width, height, false)) << "no offscreen window";
        m_window->set_client_size(width, height);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        m_factory = std::make_unique<dx9_device_factory>(m_d3d);
        // The settings must be complete before create_device(), and mixed processing must be
        // allowed before the behaviour flags are chosen.
        m_factory->set_mixed_allowed(true);
        m_factory->choose_behaviour_flags();
        m_factory->select_windowed();
        m_factory->select_depth_stencil();
        m_d3d_device = m_factory->create_device(m_window->handle());
        ASSERT_NE(m_d3d_device, nullptr);
        m_device = std::make_unique<dx9_device>(*m_factory, m_d3d_device);
    }

    void TearDown() override
    {
        // The wrapper goes before the device it uses. The raw pointers are tested because a failed
        // ASSERT in make() leaves later ones null.
        m_device.reset();
        if (m_d3d_device)
            m_d3d_device->release();
        m_factory.reset();
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
        // Destroying the window posts a quit, which would end the next test's loop at once.
        win32::msg m;
        // This runs after the window is gone, so that its quit is already queued, and before the
        // back-end changes, so that the real queue is the one emptied.
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
        win32::select_backend(win32::backend::k_null);
    }

    // Rows run from the top without padding, so pixel (x, y) is at y * m_width + x, as 0xAARRGGBB.
    struct frame {
        std::uint32_t m_width = 0;
        std::uint32_t m_height = 0;
        std::vector<std::uint32_t> m_argb;
    };

    frame read_back_buffer()
    {
        test_support::back_buffer_pixels pixels = test_support::read_back_buffer(*m_d3d_device);
        return {pixels.m_width, pixels.m_height, std::move(pixels.m_argb)};
    }

    static void save_png(const frame& f, const std::string& name)
    {
        test_support::write_png(f.m_argb, static_cast<int>(f.m_width), static_cast<int>(f.m_height),
                                std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / name, false);
    }

    std::unique_ptr<app_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<dx9_device_factory> m_factory;
    d3d9::device* m_d3d_device = nullptr;
    std::unique_ptr<dx9_device> m_device;
};

}  // namespace vask::testing
