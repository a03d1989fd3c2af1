#pragma once

// An application that forwards the window's size reports to the device, as the
// game does, and sets the client size in its first frame. It quits after `frames`
// frames: a real window reports the new size only at the next pump.

#include "engine/render/app_window.h"
#include "engine/render/dx9_device.h"
#include "platform/win32/message_queue.h"

namespace quillent_test {

class resizing_application final : public vask::app_listener {
public:
    resizing_application(vask::app_window& window, vask::dx9_device& device, int width, int height, int frames)
        : m_window(window), m_device(device), m_width(width), m_height(height), m_frames(frames)
    {
    }
    void on_idle() override
    {
        if (m_frame == 0)
            m_window.set_client_size(m_width, m_height);
        if (++m_frame == m_frames)
            win32::post_quit_message(0);
    }
    void on_resize(int width, int height) override
    {
        ++m_reports;
        m_device.resize(width, height);
    }

    int m_reports = 0;

private:
    vask::app_window& m_window;
    vask::dx9_device& m_device;
    int m_width;
    int m_height;
    int m_frames;
    int m_frame = 0;
};

}  // namespace quillent_test
