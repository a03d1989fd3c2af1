#pragma once

// Moving a camera with the mouse: a drag turns, pans or dollies the camera from
// the pose it had when the drag began.

#include "engine/render/camera.h"

#include <optional>

namespace vask {

class drag_controller {
public:
    enum mode : int { k_turn = 0, k_pan = 1, k_dolly = 2 };

    virtual ~drag_controller() = default;
    virtual void begin_drag(camera& target, int mode) = 0;
    virtual void update_drag(float x, float y) = 0;
    virtual void cancel_drag() = 0;
    virtual void accept_drag() = 0;
};

class camera_drag_controller : public drag_controller {
public:
    // Remembers the camera and its pose; a drag in progress starts over.
    void begin_drag(camera& target, int mode) override;
    // The first call after begin_drag takes (x, y) as the start. x and y are
    // radians when turning and world units when panning or dollying.
    void update_drag(float x, float y) override;
    // Puts the camera back in the pose it had at begin_drag.
    void cancel_drag() override;
    // Keeps the camera where the drag left it.
    void accept_drag() override;

    bool dragging() const { return m_camera != nullptr; }

private:
    camera* m_camera = nullptr;
    std::optional<camera> m_start;
    int m_mode = k_turn;
    float m_start_x = 0;
    float m_start_y = 0;
    bool m_started = false;
};

}  // namespace vask
