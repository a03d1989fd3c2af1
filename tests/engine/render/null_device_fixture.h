#pragma once

// A null Direct3D with the factory and device set up as start-up does it, for the
// application window with a client area of 800 x 600: windowed, mixed vertex
// processing allowed, 16-bit depth buffer.

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/app_window.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "platform/win32/message_queue.h"

namespace vask::testing {

class null_device_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        m_window = std::make_unique<app_window>();
        ASSERT_TRUE(m_window->create(nullptr, L"test", 800, 600, false));
        m_window->set_client_size(800, 600);
    }

    void TearDown() override
    {
        m_device.reset();
        if (m_d3d_device)
            m_d3d_device->release();
        m_factory.reset();
        if (m_d3d) {
            EXPECT_EQ(m_d3d->release(), 0u);
        }
        m_d3d = nullptr;
        m_d3d_device = nullptr;
        m_window.reset();
        // Destroying the window posts a quit, which would end the next test's loop at once.
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
        d3d9::null::restore_default();
    }

    dx9_device_factory& make_factory()
    {
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        m_factory = std::make_unique<dx9_device_factory>(m_d3d);
        return *m_factory;
    }

    dx9_device& make_device()
    {
        dx9_device_factory& f = make_factory();
        f.set_mixed_allowed(true);
        f.choose_behaviour_flags();
        f.select_windowed();
        f.select_depth_stencil();
        m_d3d_device = f.create_device(m_window->handle());
        m_device = std::make_unique<dx9_device>(f, m_d3d_device);
        return *m_device;
    }

    d3d9::null::device_control& control() { return d3d9::null::control(*m_d3d_device); }

    std::unique_ptr<app_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<dx9_device_factory> m_factory;
    d3d9::device* m_d3d_device = nullptr;
    std::unique_ptr<dx9_device> m_device;
};

}  // namespace vask::testing
