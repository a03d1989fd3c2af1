/*
 * Gives each test a fresh device before its body and insists on a reference count of zero
 * afterwards, so a test has to release what it created on m_device before TearDown. A subclass
 * that overrides either method has to call the base one.
 */
#pragma once

// A null-back-end device on a null window, for the D3DX objects that need one.

#include <gtest/gtest.h>

#include <memory>

#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/null_backend.h"
#include "platform/win32/backend.h"
#include "tests/platform/d3d9/test_window.h"

namespace d3dx_test {

class null_device_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        m_window = std::make_unique<d3d9_test::test_window>(64, 48);
        ASSERT_NE(m_window->handle(), nullptr);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        ASSERT_EQ(m_d3d->create_device(0, d3d9::device_type::k_hal, m_window->handle(),
                                       d3d9::k_create_hardware_vertex_processing, p, &m_device),
                  d3d9::k_ok);
    }

    void TearDown() override
    {
        // A failed ASSERT in SetUp skips the test body but not TearDown, so these pointers can
        // still be null. The device goes first, then the interface that made it, then its window.
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u) << "an object still holds the device";
        }
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
    }

    d3d9::null::device_control& control() { return d3d9::null::control(*m_device); }

    std::unique_ptr<d3d9_test::test_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    d3d9::device* m_device = nullptr;
};

}  // namespace d3dx_test
