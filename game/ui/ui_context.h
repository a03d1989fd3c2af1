#pragma once

// The interface resources the application makes once and hands to both screens and
// to the achievement panel: the GUI context and its quad batch, four fonts, the
// in-game atlas, the fixed camera of meshes drawn in the GUI, a few sprites, the
// campaign's level order and the fourteen achievement slots.

#include "engine/core/resource_cache.h"
#include "engine/render/camera.h"
#include "engine/render/texture_ref.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3dx {
class effect;
}

namespace vask {
class atlas;
class static_sound;
class dx9_device;
class font_desc;
class material_manager;
class quad_batch;
class skin_model;
struct material;
}  // namespace vask

namespace vask::igui {
class context;
}

// One trophy slot; an empty slot has null resources, index 0, bit 0, scale 0 and
// an empty name.
struct achievement {
    vask::resource_entry<vask::skin_model>* m_mesh = nullptr;
    vask::texture_entry* m_texture = nullptr;
    vask::material* m_material = nullptr;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    std::int32_t m_index = 0;
    std::uint32_t m_bit = 0;
    float m_scale = 0.0f;
    std::wstring m_name;
};

class ui_context {
public:
    static constexpr std::size_t k_achievements = 14;

    // Loads the fonts, atlases, sprites, "achievement_config.sp" and
    // "level_sequence.sp". Throws when a title or text atlas, a font or
    // "achievement_config.sp" cannot be loaded.
    ui_context(vask::dx9_device& device, vask::texture_cache_base& textures,
               vask::resource_cache<vask::skin_model>& skinned_meshes,
               vask::resource_cache<vask::static_sound>& sounds, vask::resource_entry<d3dx::effect>* gui_effect,
               vask::material_manager& materials);
    ~ui_context();
    ui_context(const ui_context&) = delete;
    ui_context& operator=(const ui_context&) = delete;

    // The caret's width as a fraction of the font's line height.
    static constexpr float k_caret_width = 1.0f / 6.0f;

    vask::igui::context& gui() const { return *m_gui; }
    vask::quad_batch& quads() const { return *m_quads; }
    vask::resource_entry<d3dx::effect>* gui_effect() const { return m_gui_effect; }

    const vask::atlas& ingame_atlas() const { return *m_ingame_atlas; }
    const vask::font_desc& title_font() const { return *m_title_font; }
    const vask::font_desc& hud_font() const { return *m_hud_font; }
    const vask::font_desc& text_font() const { return *m_text_font; }
    const vask::font_desc& text_font2() const { return *m_text_font2; }
    const vask::camera_matrices& camera() const { return m_camera_matrices; }

    const vask::texture_ref& cursor() const { return m_cursor; }
    const vask::texture_ref& white() const { return m_white; }
    const vask::texture_ref& black() const { return m_black; }
    const vask::texture_ref& loading_screen() const { return m_loading_screen; }
    const vask::texture_ref& loading_dot() const { return m_loading_dot; }

    const std::vector<std::int32_t>& level_order() const { return m_level_order; }
    const std::array<achievement, k_achievements>& achievements() const { return m_achievements; }

    // The level number at campaign index 1..size of the order; any other index is
    // returned unchanged.
    std::int32_t level_number(std::int32_t index) const;

private:
    std::unique_ptr<vask::atlas> m_ingame_atlas;
    vask::resource_entry<d3dx::effect>* m_gui_effect;
    // The context draws through the batch, so it goes first.
    std::unique_ptr<vask::quad_batch> m_quads;
    std::unique_ptr<vask::igui::context> m_gui;
    std::unique_ptr<vask::font_desc> m_title_font;
    std::unique_ptr<vask::font_desc> m_hud_font;
    std::unique_ptr<vask::font_desc> m_text_font;
    std::unique_ptr<vask::font_desc> m_text_font2;
    vask::camera_matrices m_camera_matrices;
    vask::texture_ref m_cursor;
    vask::texture_ref m_white;
    vask::texture_ref m_black;
    vask::texture_ref m_loading_screen;
    vask::texture_ref m_loading_dot;
    std::vector<std::int32_t> m_level_order;
    std::array<achievement, k_achievements> m_achievements;
};
