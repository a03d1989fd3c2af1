#pragma once

// The active effect of a bonus: the interface every modifier implements, its
// one-shot and timed bases, and the protocol by which the arena picks modifiers up,
// updates, informs, draws and drops them.

#include "engine/core/time.h"

#include <cstdint>
#include <list>
#include <memory>

namespace d3dx {
class effect;
}
namespace vask {
struct camera_matrices;
struct screen_layout;
class font_desc;
template <class T>
struct resource_entry;
namespace igui {
class context;
}
}  // namespace vask

// The HUD rows of one HUD pass, shared by every modifier so that entries stack
// downward in list order; with what an entry draws with.
struct modifier_hud_rows {
    const vask::screen_layout* m_layout = nullptr;
    vask::igui::context* m_gui = nullptr;
    int m_row = 0;
    const vask::font_desc* m_font = nullptr;
    vask::resource_entry<d3dx::effect>* m_depth_effect = nullptr;  // writes depth under the models
    const vask::camera_matrices* m_model_camera = nullptr;          // the interface's camera of models
};

class modifier {
public:
    enum flag : int {
        k_no_button = 1,             // takes no fire-button input
        k_activate_at_pick_up = 2,
    };

    virtual ~modifier() = default;
    virtual void start(vask::time_stamp time) = 0;
    // other: the successor when switched off by a pick-up of the same group, the
    // predecessor when switched on; null otherwise.
    virtual void activate(vask::time_stamp time, bool on, modifier* other) = 0;
    virtual void on_button(vask::time_stamp time, bool pressed) = 0;
    // frame: the camera of the arena's update, passed through unread.
    virtual void update(const vask::camera_matrices& frame, vask::time_stamp time) = 0;
    virtual void draw(const vask::camera_matrices& camera) = 0;
    virtual void draw_hud(vask::igui::context& gui, modifier_hud_rows& rows);
    virtual bool finished() const = 0;
    virtual int flags() const = 0;
    virtual std::uint32_t group() const = 0;
    // The groups this modifier ends when it is picked up.
    virtual std::uint32_t replaces() const = 0;
};

class instant_modifier : public modifier {
public:
    void start(vask::time_stamp) override {}
    void on_button(vask::time_stamp, bool) override {}
    void update(const vask::camera_matrices&, vask::time_stamp) override {}
    void draw(const vask::camera_matrices&) override {}
    bool finished() const override { return true; }
    int flags() const override { return k_no_button | k_activate_at_pick_up; }
    std::uint32_t group() const override { return 0; }
    std::uint32_t replaces() const override { return 0; }
};

class timed_modifier : public modifier {
public:
    explicit timed_modifier(float duration) : m_duration(duration) {}

    void start(vask::time_stamp time) override;
    void on_button(vask::time_stamp, bool) override {}
    void update(const vask::camera_matrices& frame, vask::time_stamp now) override;
    void draw(const vask::camera_matrices&) override {}
    bool finished() const override;
    int flags() const override { return k_activate_at_pick_up; }

    // Seconds left, never below 0.
    float remaining() const;
    double elapsed_seconds() const;

protected:
    float m_duration;  // seconds; a predecessor may extend it
    vask::time_stamp m_start = 0;
    vask::time_stamp m_elapsed = 0;
};

using modifier_list = std::list<std::shared_ptr<modifier>>;

// Pick-up at time of m: every active modifier whose group shares a bit with m's
// replaces mask is switched off and removed in list order (logged on "game"), the
// last removed one of m's own group is handed to m as its predecessor, then m is
// started, activated when its flags ask for it, updated once and appended.
void pick_up_modifier(modifier_list& active, const std::shared_ptr<modifier>& m, const vask::camera_matrices& frame,
                      vask::time_stamp time);
// Updates every active modifier; one that reports finished is switched off and removed.
void update_modifiers(modifier_list& active, const vask::camera_matrices& frame, vask::time_stamp now);
// A fire-button change for every modifier that is not finished and takes buttons.
void route_button(modifier_list& active, vask::time_stamp time, bool pressed);
void draw_modifiers(const modifier_list& active, const vask::camera_matrices& camera);
void draw_modifier_hud(const modifier_list& active, vask::igui::context& gui, modifier_hud_rows& rows);
// Switches every active modifier off and empties the list (a lost ball, a level's end).
void clear_modifiers(modifier_list& active, vask::time_stamp now);
