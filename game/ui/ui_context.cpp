/*
 * Builds the interface resources in the constructor and afterwards only hands them out. The quad
 * batch comes before the GUI context that refers to it, and the in-game atlas before the font and
 * sprites taken from it. Failures differ in weight: a title or text atlas or the achievement file
 * stops construction, the in-game atlas is only logged, and a missing level sequence leaves the
 * order empty, so level_number returns its argument.
 */
#include "game/ui/ui_context.h"

#include "engine/core/log_channels.h"
#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/string_table.h"
#include "engine/render/font_desc.h"
#include "engine/render/material.h"
#include "engine/render/quad_batch.h"
#include "engine/render/skin_model.h"
#include "engine/render/texture_atlas.h"
#include "game/ui/igui_context.h"
#include "game/ui/ui_config_files.h"

#include <stdexcept>

namespace {

// The atlas only serves the font's loading.
std::unique_ptr<vask::font_desc> load_font_on_atlas(const std::wstring& font, const std::wstring& atlas_file,
                                                    vask::texture_cache_base& textures)
{
    // Destroyed on return, so the returned font must not depend on this atlas afterwards.
    vask::atlas images;
    const std::wstring path = vask::data_folder + atlas_file;
    if (!images.load(path))
        vask::throw_runtime_error(L"failed to load: " + path);
    return vask::load_font_desc(vask::config_folder + font, textures, &images);
}

}  // namespace

ui_context::ui_context(vask::dx9_device& device, vask::texture_cache_base& textures,
                       vask::resource_cache<vask::skin_model>& skinned_meshes,
                       vask::resource_cache<vask::static_sound>& sounds,
                       vask::resource_entry<d3dx::effect>* gui_effect, vask::material_manager& materials)
    : m_gui_effect(gui_effect)
{
    vask::look_at_camera camera(0.2f, 200.0f, 4.0f / 3.0f, d3dx::k_pi / 2);
    camera.set_eye({0.0f, 8.0f, -20.0f});
    // Only the matrices are kept and the camera itself is local, so the eye has to be set before
    // this call.
    m_camera_matrices = camera.get_matrices();

    m_quads = std::make_unique<vask::quad_batch>(device, gui_effect);
    m_gui = std::make_unique<vask::igui::context>(*m_quads, device);
    m_gui->m_deferred = true;

    m_title_font = load_font_on_atlas(L"font/quadrelle2.sp", L"atlas/quadrelle2.tai", textures);
    m_text_font = load_font_on_atlas(L"font/centurygothic.sp", L"atlas/centurygothic.tai", textures);
    // A second, separate font object made from the same two files as m_text_font.
    m_text_font2 = load_font_on_atlas(L"font/centurygothic.sp", L"atlas/centurygothic.tai", textures);

    m_cursor = vask::make_texture_ref(textures, L"cgui/col_cursor");
    m_white = vask::make_texture_ref(textures, L"white");

    m_ingame_atlas = std::make_unique<vask::atlas>();
    const std::wstring ingame_path = vask::data_folder + L"atlas/cgui_ingame.tai";
    // On failure construction goes on with the atlas object as it is, so the pointer and
    // references taken from it below are never null.
    if (!m_ingame_atlas->load(ingame_path))
        vask::log_record(vask::log_error()) << "Failed to parse atlas file: " << ingame_path << '\n';
    m_hud_font = vask::load_font_desc(vask::config_folder + L"font/ingame_font_desc.sp", textures, m_ingame_atlas.get());
    m_black = vask::make_atlas_texture_ref(textures, L"cgui/black", *m_ingame_atlas);

    const auto awards = vask::props::load_stream(vask::config_folder + L"achievement_config.sp");
    if (!awards)
        throw std::runtime_error("Unable to load achievement_config config");
    for (const auto& desc : read_achievement_descs(*awards)) {
        if (!desc)
            continue;
        // The reader admits only ids 0 to 13, which keeps both this index and the shift below in
        // range. Slots without an award keep their defaults.
        achievement& slot = m_achievements[static_cast<std::size_t>(desc->m_id)];
        slot.m_mesh = skinned_meshes.get(desc->m_mesh, 2);
        slot.m_texture = textures.get(desc->m_texture, 0);
        slot.m_material = materials.get(desc->m_material);
        // Positions are read as floats but stored whole, truncated toward zero: 12.9 becomes 12.
        slot.m_x = static_cast<std::int32_t>(desc->m_mesh_position[0]);
        slot.m_y = static_cast<std::int32_t>(desc->m_mesh_position[1]);
        slot.m_index = desc->m_id;
        // One bit per slot, so that a set of awards fits one integer: id 0 gives 1, id 3 gives 8
        // and id 13 gives 8192.
        slot.m_bit = 1u << desc->m_id;
        slot.m_scale = desc->m_mesh_scale;
        slot.m_name = vask::string_table::get(desc->m_text1);
    }

    // Optional, unlike the achievement file: without it the order stays empty.
    if (const auto sequence = vask::props::load_stream(vask::config_folder + L"level_sequence.sp"))
        m_level_order = read_level_order(*sequence);

    m_loading_screen = vask::make_texture_ref(textures, L"logo/loadingScreen");
    m_loading_dot = vask::make_atlas_texture_ref(textures, L"loadingDot", *m_ingame_atlas);

    // The widgets check these sounds and the caret texture before use, so a null one means silence
    // or no caret.
    m_gui->m_hover_sound = sounds.get(L"sound/mouse_over", 0);
    m_gui->m_click_sound = sounds.get(L"sound/mouse_click", 0);
    m_gui->m_caret_sprite = vask::make_texture_ref(textures, L"cgui/caret");
    m_gui->m_caret_width = k_caret_width;
}

// Defined here because the header only forward-declares the types its unique_ptr members own, and
// deleting them needs the complete types.
ui_context::~ui_context() = default;

std::int32_t ui_context::level_number(std::int32_t index) const
{
    // Campaign indices start at 1, hence the subtraction. With the order {7, 3}, index 1 gives 7
    // and 2 gives 3, while 0 and 3 come back unchanged.
    if (index >= 1 && index <= static_cast<std::int32_t>(m_level_order.size()))
        return m_level_order[static_cast<std::size_t>(index - 1)];
    return index;
}
