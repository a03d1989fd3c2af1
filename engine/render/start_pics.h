#pragma once

// The start pictures (logos) shown before the game proper: stages read from
// "start_pics.sp", each fading in from a colour, staying for its show time and
// fading out to the colour before the next follows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/props_tree.h"
#include "engine/core/time.h"
#include "engine/render/device_resource.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/texture_ref.h"

namespace vask {

class dx9_device;

struct pic_stage {
    std::array<float, 4> m_background_colour{};
    std::array<float, 4> m_fade_colour{};
    float m_fade_in = 1.0f;
    float m_fade_out = 1.0f;
    float m_show = 1.0f;
    // On the 1024 x 768 virtual screen.
    std::array<int, 2> m_position{0, 0};
    std::array<int, 2> m_size{1024, 768};
    texture_entry* m_texture = nullptr;
};

class start_pics final : public device_resource {
public:
    // Registers with the device. The effect ("igui") is not owned.
    start_pics(dx9_device& device, effect_entry* effect);
    ~start_pics() override;
    start_pics(const start_pics&) = delete;
    start_pics& operator=(const start_pics&) = delete;

    // The stages own no Direct3D objects: the texture cache rebuilds the pictures.
    void on_lost_device() override {}
    void on_reset_device() override {}

    // Appends a stage for every member that is a composite and whose key does not
    // begin with '_', in key order; its texture comes from the cache (parameter 0).
    void read_config(const props::composite& config, texture_cache_base& textures);

    void start(time_stamp now);
    // Once a frame: a stage faded in and shown long enough starts fading out; one
    // faded out gives way to the next. Transitions see the fader as of the last update.
    void update(time_stamp now);
    // Clears to the stage's background, draws its picture and, unless it is fully
    // faded in, the fade colour over it. Nothing once the sequence has finished.
    void draw();

    bool finished() const { return m_current >= m_stages.size(); }
    const std::vector<pic_stage>& stages() const { return m_stages; }
    std::size_t current() const { return m_current; }
    const fade_timer& fader() const { return m_fader; }
    // The application fades the pictures out early (Escape).
    fade_timer& fader() { return m_fader; }
    float seconds_since_start() const { return m_seconds; }

private:
    void start_stage(time_stamp now);

    dx9_device* m_device;
    effect_entry* m_effect;
    std::vector<pic_stage> m_stages;
    time_stamp m_start = 0;
    time_stamp m_stage_start = 0;
    float m_seconds = 0.0f;
    std::size_t m_current = 0;
    fade_timer m_fader{1.0f, 1.0f};
};

}  // namespace vask
