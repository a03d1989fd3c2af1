#pragma once

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cstring>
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

namespace vask::testing {

// The device of the real back-end made as start-up makes it, on an offscreen
// window; this must work wherever the tests run, so nothing here skips.
class real_device_fixture : public ::testing::Test {
protected:
    void SetUp() override { make(160, 120); }

    void make(int width, int height)
    {
        win32::select_backend(win32::backend::k_real);
        m_window = std::make_unique<app_window>();
        ASSERT_TRUE(m_window->create(nullptr, L"real_device_test", width, height, false)) << "no offscreen window";
        m_window->set_client_size(width, height);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        m_factory = std::make_unique<dx9_device_factory>(m_d3d);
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
        m_device.reset();
        if (m_d3d_device)
            m_d3d_device->release();
        m_factory.reset();
        if (m_d3d)
            m_d3d->release();
        m_window.reset();
        // Destroying the window posts a quit, which would end the next test's loop at once.
        win32::msg m;
        while (win32::peek_message(m, nullptr, 0, 0, win32::k_pm_remove)) {
        }
        win32::select_backend(win32::backend::k_null);
    }

    struct frame {
        std::uint32_t m_width = 0;
        std::uint32_t m_height = 0;
        std::vector<std::uint32_t> m_argb;
    };

    frame read_back_buffer()
    {
        frame f;
        com_ptr<d3d9::surface> back;
        com_ptr<d3d9::surface> copy;
        EXPECT_EQ(m_d3d_device->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, back.put()), d3d9::k_ok);
        d3d9::surface_desc desc;
        back->get_desc(desc);
        EXPECT_EQ(m_d3d_device->create_offscreen_plain_surface(desc.m_width, desc.m_height, desc.m_format,
                                                              d3d9::pool::k_system_mem, copy.put()),
                  d3d9::k_ok);
        EXPECT_EQ(m_d3d_device->get_render_target_data(back.get(), copy.get()), d3d9::k_ok);
        f.m_width = desc.m_width;
        f.m_height = desc.m_height;
        f.m_argb.resize(static_cast<std::size_t>(desc.m_width) * desc.m_height);
        d3d9::locked_rect lr;
        EXPECT_EQ(copy->lock_rect(lr, nullptr, d3d9::k_lock_read_only), d3d9::k_ok);
        for (std::uint32_t y = 0; y < desc.m_height; ++y)
            std::memcpy(&f.m_argb[y * desc.m_width], static_cast<const std::uint8_t*>(lr.m_bits) + y * lr.m_pitch,
                        desc.m_width * 4);
        copy->unlock_rect();
        return f;
    }

    static void save_png(const frame& f, const std::string& name)
    {
        std::vector<std::uint8_t> rgba;
        for (std::uint32_t p : f.m_argb) {
            rgba.push_back(static_cast<std::uint8_t>(p >> 16));
            rgba.push_back(static_cast<std::uint8_t>(p >> 8));
            rgba.push_back(static_cast<std::uint8_t>(p));
            rgba.push_back(static_cast<std::uint8_t>(p >> 24));
        }
        const std::filesystem::path path = std::filesystem::path(QUILLENT_TEST_OUTPUT_DIR) / name;
        ASSERT_NE(stbi_write_png(path.string().c_str(), static_cast<int>(f.m_width), static_cast<int>(f.m_height), 4,
                                 rgba.data(), static_cast<int>(f.m_width * 4)),
                  0);
    }

    std::unique_ptr<app_window> m_window;
    d3d9::direct3d* m_d3d = nullptr;
    std::unique_ptr<dx9_device_factory> m_factory;
    d3d9::device* m_d3d_device = nullptr;
    std::unique_ptr<dx9_device> m_device;
};

}  // namespace vask::testing
