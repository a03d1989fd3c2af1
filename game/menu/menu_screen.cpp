/*
 * Runs the menu as a state machine over page numbers, with an immediate-mode GUI whose page
 * functions both lay out widgets and react to them. enter() sets the time origin, then each
 * update() runs the current page, advances the scene behind it and moves the fade, and draw()
 * renders the result. Most page changes go through set_page(), which notes the wanted page and
 * fades out; update() applies it once the screen is black and fades back in. Starting a level or
 * quitting sets m_leaving instead, and update() reports the outcome when that fade ends. Pages
 * edit the shared session settings and profiles directly, so a change is visible to the next
 * widget in the same pass.
 */
#include "game/menu/menu_screen.h"

#include "engine/audio/sound_device.h"
#include "engine/audio/streaming_sound.h"
#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/paths.h"
#include "engine/core/string_table.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/font_desc.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/quad_batch.h"
#include "engine/render/resource_manager.h"
#include "engine/render/texture_atlas.h"
#include "game/menu/help_browser.h"
#include "game/menu/menu_scene.h"
#include "game/world/engine_services.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/achievement_panel.h"
#include "game/ui/igui_text.h"
#include "game/ui/igui_widgets.h"
#include "game/ui/ui_context.h"
#include "platform/d3d9/interfaces.h"
#include "platform/win32/system.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <stdexcept>

namespace {

using vask::igui::rgba;

constexpr rgba k_cream{1.0f, 240.0f / 255.0f, 192.0f / 255.0f, 1.0f};
constexpr rgba k_light_cream{1.0f, 248.0f / 255.0f, 208.0f / 255.0f, 1.0f};
constexpr rgba k_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr rgba k_welcome{240.0f / 255.0f, 232.0f / 255.0f, 160.0f / 255.0f, 1.0f};
constexpr vask::screen_point k_shadow{-1, 1};
constexpr std::uint32_t k_pressed = 0xFFF0F0F0;
constexpr std::uint32_t k_pressed_white = 0xFFFFFFFF;

// These strings are both the atlas names and the keys that sprite() looks up. A picture used by a
// page must be listed here, or sprite() returns an empty reference for it.
const wchar_t* const k_sprite_names[] = {
    L"levSelectionBackground", L"mmBackground", L"mmStart", L"mmStartPressed", L"mmScores", L"mmScoresPressed",
    L"mmQuit", L"mmQuitPressed", L"mmOptions", L"mmOptionsPressed", L"mmCredits", L"mmCreditsPressed",
    L"mmAwards", L"mmAwardsPressed", L"profBackground", L"profSelect", L"profSelectPressed", L"profAdd",
    L"profAddPressed", L"profDelete", L"profDeletePressed", L"profCancel", L"profCancelPressed",
    L"scores_background", L"optionspopup", L"welcomePopup", L"enterField", L"mmCreditsBackground",
    L"achBackground", L"minusArrow", L"minusArrowPressed", L"plusArrow", L"plusArrowPressed", L"tick", L"slider",
    L"back", L"backPressed", L"next", L"nextPressed", L"ok", L"okPressed", L"yes", L"yesPressed", L"no",
    L"noPressed", L"difficultyNormal", L"difficultyNormalPressed", L"difficultyHard", L"difficultyHardPressed",
    L"difficultyInsane", L"difficultyInsanePressed",
};

std::wstring level_sprite_name(std::int32_t number, bool pressed)
{
    // Numbers are padded to two digits: 7 gives levSelection_lev07, or levSelection_lev07_pressed
    // for the hot picture.
    wchar_t name[64];
    std::swprintf(name, 64, pressed ? L"levSelection_lev%02d_pressed" : L"levSelection_lev%02d", number);
    return name;
}

std::int32_t clamp_index(std::int32_t index, std::size_t count)
{
    // count must be at least 1: with 0 the upper bound would be -1, below the lower one, which
    // std::clamp does not allow. An index of -1, meaning no selection, becomes 0.
    return std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(count) - 1);
}

// Difficulties come from the stored configuration, which a damaged file may put
// out of range.
std::size_t difficulty_index(const profile& p)
{
    return static_cast<std::size_t>(std::clamp(p.m_difficulty, 0, profile::k_max_difficulty));
}

}  // namespace

std::wstring menu_screen::proposed_name(const std::wstring& user_name)
{
    // One character outside ASCII rejects the whole name instead of being dropped from it. The
    // welcome popup then starts with an empty field.
    if (std::any_of(user_name.begin(), user_name.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) > 0x7F; }))
        return {};
    return cut_profile_name(user_name);
}

bool menu_screen::level_playable(const profile& p, std::int32_t position)
{
    // position counts from 0 while the stored maximum counts levels, hence the strict comparison:
    // a maximum of 3 opens positions 0, 1 and 2. Each difficulty has its own maximum.
    return position < p.m_max_level[difficulty_index(p)];
}

menu_screen::menu_screen(const menu_services& services, bool game_completed)
    : m_services(services), m_settings(services.m_settings), m_ui(services.m_ui)
{
    vask::log_record(vask::log_game()) << "selection pages: " << k_level_pages << '\n';
    vask::texture_cache_base& textures = *m_services.m_textures;
    m_cursor = vask::make_texture_ref(textures, L"cgui/col_cursor");
    m_black = vask::make_texture_ref(textures, L"cgui/black");

    vask::atlas images;
    if (!images.load(vask::data_folder + L"atlas/menu_gui.tai"))
        throw std::runtime_error("Failed to load atlas");
    // i is the level's place, counted from 1, and level_number() turns it into the number used in
    // the picture's name. The pair is stored by place, so levels_page() can index it without
    // repeating the mapping.
    for (std::int32_t i = 1; i <= profile::k_levels; ++i) {
        const std::int32_t number = m_ui->level_number(i);
        auto& pair = m_level_sprites[static_cast<std::size_t>(i - 1)];
        pair[0] = vask::make_atlas_texture_ref(textures, level_sprite_name(number, false), images);
        pair[1] = vask::make_atlas_texture_ref(textures, level_sprite_name(number, true), images);
    }
    for (const wchar_t* name : k_sprite_names)
        m_sprites[name] = vask::make_atlas_texture_ref(textures, name, images);

    // 0 means no level chosen; update() writes the selected position plus one.
    m_settings->m_chosen_level = 0;
    const app_config& config = *m_settings->m_config;
    if (vask::sound_device* sound = m_services.m_sound_device) {
        sound->m_music_attenuation = vask::volume_to_attenuation(config.m_music_volume);
        sound->m_sound_attenuation = vask::volume_to_attenuation(config.m_sound_volume);
    }

    // The background scene gets no music because the menu plays its own below, which carries on
    // across page changes.
    m_background = std::make_unique<menu_scene>(*m_services.m_world, vask::data_folder + L"level/menuBackground.lev",
                                                vask::config_folder + L"camera_config.sp", L"menu_camera", m_sounds,
                                                nullptr);

    if (m_services.m_music) {
        m_music = m_services.m_music->get(L"menu", 0);
        if (vask::streaming_sound* music = m_music->m_object) {
            music->set_loop(true);
            music->play();
            // After a completed game the menu music runs silently, since the completion scene
            // brings its own theme. Leaving that page then needs just a volume change to bring it
            // back.
            if (game_completed)
                music->set_volume(vask::volume_to_attenuation(0.0f));
        }
    }

    // The entries stay null without a sound cache, and the panel is given those nulls.
    vask::sound_slot_map::entry* unlock = nullptr;
    vask::sound_slot_map::entry* fly = nullptr;
    vask::sound_slot_map::entry* placed = nullptr;
    if (m_services.m_sounds) {
        unlock = m_services.m_sounds->get(L"sound/achievement", 0);
        fly = m_services.m_sounds->get(L"sound/trophy_fly", 0);
        placed = m_services.m_sounds->get(L"sound/trophy_placed", 0);
    }
    m_panel = std::make_unique<achievement_panel>(*m_ui, unlock, fly, placed, m_sounds);
}

std::unique_ptr<menu_screen> menu_screen::make(screen_services& services)
{
    // The world is created before the menu because the menu's constructor already builds a scene
    // from it. Until ownership moves into m_own_world below, this local keeps it alive and also
    // frees it if that constructor throws.
    auto world = std::make_unique<engine_services>(services.m_resources, services.m_materials, &services.m_effects);
    vask::resource_manager& resources = services.m_resources;
    menu_services s;
    s.m_device = &services.m_device;
    s.m_textures = resources.m_texture_cache.get();
    s.m_models = resources.m_skin_mesh_cache.get();
    s.m_sounds = resources.m_static_sound_cache.get();
    s.m_music = resources.m_streaming_sound_cache.get();
    s.m_materials = &services.m_materials;
    s.m_effects = &services.m_effects;
    s.m_world = world.get();
    s.m_ui = &services.m_ui;
    s.m_settings = &services.m_settings;
    s.m_sound_device = &services.m_sound;
    auto menu = std::make_unique<menu_screen>(s, services.m_settings.m_show_completion);
    menu->m_own_world = std::move(world);
    // An opening page of 0 keeps the page the menu was constructed with. Any other is applied
    // directly, without the fade that set_page() would start.
    if (const std::int32_t page = menu_opening_page(services.m_settings))
        menu->apply_page(page);
    return menu;
}

menu_screen::~menu_screen()
{
    // The scenes were built on the world and on m_sounds, so they are destroyed here, while all
    // members are still alive, instead of relying on the order of declaration.
    m_background.reset();
    m_completion.reset();
    if (vask::streaming_sound* music = this->music())
        music->stop();
    m_panel.reset();
    m_help.reset();
}

vask::streaming_sound* menu_screen::music() const
{
    return m_music ? m_music->m_object : nullptr;
}

void menu_screen::set_music_volume(std::int32_t attenuation) const
{
    // The value is an attenuation, not a 0 to 1 volume: 0 is full volume, and callers wanting
    // silence pass volume_to_attenuation(0.0f).
    if (vask::streaming_sound* m = music())
        m->set_volume(attenuation);
}

void menu_screen::enter(vask::time_stamp now)
{
    // Every later time in the menu is relative to this stamp, so the scenes, the panel and the
    // fade all start from 0.
    m_enter_stamp = now;
    m_elapsed = 0;
    m_fade.set_direction(false, 0);
    // With no profile there is nothing to play under, so the popup asks for a name first, offering
    // the Windows user name when it is usable.
    if (m_settings->m_config->m_profiles.empty()) {
        m_first_profile = true;
        m_first_name = proposed_name(win32::get_user_name());
    }
    m_background->restart(m_elapsed);
    m_panel->reset(m_elapsed);
    // The completion scene may already exist here, because make() can apply its page before
    // enter() is called.
    if (m_completion)
        m_completion->restart(m_elapsed);
    // -1 stands for no selection in both fields.
    m_selected_level = -1;
    m_selected_profile = -1;
    m_continue_popup = false;
    m_level_page = 0;
    m_adding_profile = false;
}

void menu_screen::restart_scene()
{
    // The completion scene takes the place of the background for as long as it exists, so callers
    // must drop it first when they want the background back.
    menu_scene& scene = m_completion ? *m_completion : *m_background;
    scene.restart(m_elapsed);
    // Updating at once refreshes m_camera. Without it the next draw() would show the new scene
    // through the camera left by the old one.
    scene.update(m_elapsed, m_camera);
}

std::int32_t menu_screen::update(const vask::camera_matrices&, vask::time_stamp now,
                                 const std::vector<vask::mouse_event>& events)
{
    const app_config& config = *m_settings->m_config;
    // The volumes are copied from the configuration in each frame.
    if (vask::sound_device* sound = m_services.m_sound_device) {
        sound->m_music_attenuation = vask::volume_to_attenuation(config.m_music_volume);
        sound->m_sound_attenuation = vask::volume_to_attenuation(config.m_sound_volume);
    }

    // The time is set before the pages run, since set_page() and help_page() read m_elapsed.
    m_elapsed = now - m_enter_stamp;
    m_panel->update(m_elapsed);

    vask::igui::context& gui = m_ui->gui();
    vask::igui::begin_frame(gui, now);
    // m_events already holds the keys gathered by on_char() and on_key() since the last frame. It
    // is cleared after the run so that no key acts twice.
    vask::igui::convert_mouse_events(events, m_events);
    vask::igui::run(gui, m_events, [this](vask::igui::context& c) { pages(c); });
    m_events.clear();

    // The music follows the fade in two cases: on the way out of the menu, and on the main page
    // reached from the completion page, where it rises from silence. Other page changes leave it
    // at full volume, and the completion page looks after its own silence.
    if ((m_fade.fading_out() && m_leaving) || (m_previous_page == k_completion && m_page == k_main))
        set_music_volume(vask::volume_to_attenuation(m_fade.level()));
    else if (m_page != k_completion)
        set_music_volume(0);

    (m_completion ? *m_completion : *m_background).update(m_elapsed, m_camera);

    if (!gui.m_deferred)
        m_ui->quads().end();
    m_sounds.update();

    if (m_leaving) {
        // The fade-out starts only from a completed fade-in, so a click during the fade-in waits
        // for it to finish. The same test keeps the fade from being restarted in later frames.
        if (m_fade.faded_in())
            m_fade.set_direction(true, m_elapsed);
        if (m_fade.faded_out()) {
            // The selected position counts from 0 and the chosen level from 1: position 4 becomes
            // level 5, and no selection, -1, becomes 0.
            m_settings->m_chosen_level = m_selected_level + 1;
            return m_quit ? k_quit : k_game;
        }
    }

    m_fade.update(m_elapsed);
    // The switch waits for full black, so the change of page and the jump of the camera are not
    // seen.
    if (m_fade.faded_out() && m_next_page != k_no_page) {
        apply_page(m_next_page);
        // This comes before restart_scene(), which picks the completion scene whenever it exists.
        if (m_page != k_completion)
            m_completion.reset();
        restart_scene();
        m_next_page = k_no_page;
        m_fade.set_direction(false, m_elapsed);
    }

    if (m_services.m_effects)
        m_services.m_effects->update(m_elapsed);
    return k_stay;
}

void menu_screen::draw()
{
    vask::dx9_device& device = *m_services.m_device;
    d3d9::device* d3d = device.device();
    d3d->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0, 1.0f, 0);
    d3d->begin_scene();

    (m_completion ? *m_completion : *m_background).draw(m_camera);
    if (m_services.m_effects)
        m_services.m_effects->draw(m_camera, -1);

    vask::quad_batch& quads = m_ui->quads();
    vask::igui::context& gui = m_ui->gui();
    // The GUI, the fade cover and the cursor share this batch, and their order matters: the cover
    // must lie over the pages and the cursor over the cover.
    quads.begin();
    vask::igui::render(gui, false);
    const std::int32_t width = gui.viewport_width();
    const std::int32_t height = gui.viewport_height();
    if (!m_fade.faded_in()) {
        // The cover's opacity is the inverse of the fade level, rounded to a byte in the top 8
        // bits. A level of 0.25 gives 0.75 * 255 + 0.5 = 191.75, so the colour is 0xBF000000.
        const float alpha = std::clamp(1.0f - m_fade.level(), 0.0f, 1.0f);
        const auto byte = static_cast<std::uint32_t>(alpha * 255.0f + 0.5f);
        quads.add_quad({0, 0, width, height}, m_black.m_texture, m_black.m_uv, byte << 24);
    }
    // The cursor is 32 units on the virtual screen, 40 pixels wide at a width of 1280. Multiplying
    // before dividing matters, as 32 / 1024 alone is 0 in integers.
    quads.add_quad({gui.m_mouse_x, gui.m_mouse_y, width * 32 / 1024, height * 32 / 768}, m_cursor.m_texture,
                   m_cursor.m_uv, 0xFFFFFFFF);
    quads.end();
    d3d->end_scene();
}

void menu_screen::on_event(std::int32_t code)
{
    if (code != k_became_active)
        return;
    // The buffer's volume already holds the device's music attenuation, so the
    // menu's own rule is applied again instead of the value read back.
    const bool follows_fade =
        (m_fade.fading_out() && m_leaving) || (m_previous_page == k_completion && m_page == k_main);
    // Same cases as in update(), with the completion page's silence added because no page function
    // runs here.
    const std::int32_t v = follows_fade ? vask::volume_to_attenuation(m_fade.level())
                           : m_page == k_completion ? vask::volume_to_attenuation(0.0f)
                                                    : 0;
    // The first call moves the volume away from v, so the second one is a real change even if v
    // was already set.
    set_music_volume(v - 1000);
    set_music_volume(v);
    vask::log_record(vask::log_debug()) << "Sound set: " << v << '\n';
}

void menu_screen::on_char(wchar_t c)
{
    // The last field is 0 for characters and 1 for the virtual keys from on_key(). It keeps equal
    // codes apart: the full stop and the Delete key are both 0x2E.
    m_events.push_back({vask::igui::event::k_key, static_cast<std::int32_t>(static_cast<std::uint16_t>(c)), 1, 0});
}

void menu_screen::on_key(std::uint32_t virtual_key, bool down)
{
    if (!down)
        return;
    // Only these editing keys reach the GUI as virtual keys; printable input comes through
    // on_char(). Releases were dropped above.
    switch (virtual_key) {
    case win32::k_vk_right:
    case win32::k_vk_left:
    case win32::k_vk_delete:
    case win32::k_vk_return:
    case win32::k_vk_back:
    case win32::k_vk_home:
    case win32::k_vk_end:
        m_events.push_back({vask::igui::event::k_key, static_cast<std::int32_t>(virtual_key), 1, 1});
        break;
    case win32::k_vk_escape:
        // These pages fade back to the main page. Clearing the row also ends the highlight of a
        // new high score.
        if (m_page == k_levels || m_page == k_scores || m_page == k_awards || m_page == k_profiles ||
            m_page == k_help) {
            m_settings->m_new_hiscore_row = -1;
            set_page(k_main);
        } else if (m_page == k_options) {
            apply_page(k_main);
        }
        break;
    default:
        break;
    }
}

void menu_screen::set_page(std::int32_t page)
{
    // Each visit to the level page starts without a decision to abandon an interrupted game;
    // continue_question() sets the flag again on a "no".
    if (page == k_levels)
        m_new_game = false;
    // The current page keeps running until the fade is black. A second call before that replaces
    // the wanted page.
    m_next_page = page;
    m_fade.set_direction(true, m_elapsed);
}

void menu_screen::apply_page(std::int32_t page)
{
    // The previous page is kept for the music rule in update() and on_event(), which needs to know
    // that the main page was reached from the completion page.
    m_previous_page = m_page;
    m_page = page;
    if (page == k_completion) {
        menu_scene::music_entry* theme = m_services.m_music ? m_services.m_music->get(L"win_theme", 0) : nullptr;
        // The new scene is not started here. After a fade update() restarts it, and for the
        // opening page enter() does.
        m_completion = std::make_unique<menu_scene>(*m_services.m_world,
                                                    vask::data_folder + L"level/menuGameFinished.lev",
                                                    vask::config_folder + L"camera_config.sp",
                                                    L"game_complete_camera", m_sounds, theme);
        world_services& world = *m_services.m_world;
        // Pi radians turn the character half a circle about the vertical axis.
        m_completion->set_character(d3dx::matrix_rotation_y(3.14159274f),
                                    world.skin_model(L"bat/game_completion_chars", 0),
                                    world.material(L"skin.skin_tex0"), world.texture(L"bat"));
    }
    // The browser lives just as long as the help page is current, so each visit begins at the
    // first shown page with the model animation at its start.
    if (page == k_help)
        m_help = std::make_unique<help_browser>(*m_services.m_materials, *m_services.m_models,
                                                *m_services.m_textures, *m_ui, m_elapsed);
    else
        m_help.reset();
}

const vask::texture_ref& menu_screen::sprite(const wchar_t* name) const
{
    // An unknown name gives this shared empty reference; being static, it can be returned by
    // reference.
    static const vask::texture_ref none;
    const auto found = m_sprites.find(std::wstring_view(name));
    return found == m_sprites.end() ? none : found->second;
}

bool menu_screen::button(vask::igui::context& gui, std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t w,
                         std::int32_t h, const wchar_t* normal, const wchar_t* hot, std::uint32_t pressed_colour)
{
    // Coordinates are in virtual screen units and scaled with m_layout, which pages() must have
    // set for this pass. The normal picture is passed a second time, followed by the pressed
    // colour, so a held button is the normal picture tinted.
    return vask::igui::button(gui, id, vask::screen_layout::scale_xywh(m_layout, x, y, w, h), sprite(normal),
                              sprite(hot), sprite(normal), pressed_colour);
}

void menu_screen::picture(vask::igui::context& gui, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                          const wchar_t* name, std::uint32_t colour)
{
    // An image is queued in every pass it is called in: only the drawing pass may.
    if (gui.m_drawing)
        vask::igui::image(gui, sprite(name), vask::screen_layout::scale_xywh(m_layout, x, y, w, h), colour);
}

void menu_screen::dimmed(vask::igui::context& gui, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         const wchar_t* name)
{
    // Grey at half brightness and about three quarters opacity. No widget is registered, so a
    // dimmed button cannot be clicked.
    picture(gui, x, y, w, h, name, 0xC0808080);
}

void menu_screen::backdrop(vask::igui::context& gui, const wchar_t* name)
{
    // The size is in real pixels, so the picture fills the window whatever its shape.
    if (gui.m_drawing)
        vask::igui::image(gui, sprite(name), {0, 0, m_layout.m_real_w, m_layout.m_real_h}, 0xFFFFFFFF);
}

bool menu_screen::back_button(vask::igui::context& gui, std::int32_t id)
{
    return button(gui, id, 23, 666, 192, 87, L"back", L"backPressed");
}

// The profile is neither selected nor saved here; callers do that as they need. Level 1 is opened
// for the first difficulty, and the other maxima keep their defaults.
void menu_screen::append_profile(const std::wstring& name)
{
    profile p;
    p.m_name = cut_profile_name(name);
    p.m_current_level = 1;
    p.m_max_level[0] = 1;
    m_settings->m_config->m_profiles.push_back(p);
}

void menu_screen::pages(vask::igui::context& gui)
{
    // Rebuilt in each pass, so the scaled widgets follow a change of viewport size.
    m_layout = vask::make_screen_layout(gui.viewport_width(), gui.viewport_height());
    switch (m_page) {
    case k_main:
    // The options share the main page's function, which draws the popup over its own buttons.
    case k_options:
        main_page(gui);
        break;
    case k_levels:
        levels_page(gui);
        break;
    case k_scores:
        scores_page(gui);
        break;
    case k_awards:
        awards_page(gui);
        break;
    case k_profiles:
        profiles_page(gui);
        break;
    case k_help:
        help_page(gui);
        break;
    case k_completion:
        completion_page(gui);
        break;
    default:
        break;
    }
}

void menu_screen::main_page(vask::igui::context& gui)
{
    // While a popup is open the widgets below are still drawn but must not react. The lock is
    // lifted just before the popup's own widgets, which is why popups come last.
    gui.m_input_locked = m_first_profile || m_page == k_options;
    backdrop(gui, L"mmBackground");

    app_config& config = *m_settings->m_config;
    // The index is checked before active_profile() is used, as there may be no profile yet.
    if (!m_first_profile && config.m_active_profile >= 0 &&
        static_cast<std::size_t>(config.m_active_profile) < config.m_profiles.size()) {
        const std::wstring line1 = vask::string_table::format(L"main_welcome_1", config.active_profile().m_name);
        const vask::font_desc& title = m_ui->title_font();
        const vask::font_desc& text = m_ui->text_font();
        const std::int32_t w1 = title.text_width(line1.c_str(), line1.size());
        if (gui.m_drawing)
            vask::igui::draw_shadow_text(gui, k_shadow, k_welcome,
                                         vask::screen_layout::scale_xywh(m_layout, 512 - w1 / 2, 204, w1, 64),
                                         line1.c_str(), line1.size(), title);
        const std::wstring& line2 = vask::string_table::get(L"main_welcome_3");
        const std::int32_t w2 = text.text_width(line2.c_str(), line2.size());
        if (vask::igui::text_button(gui, k_id_welcome,
                                    vask::screen_layout::scale_xywh(m_layout, 512 - w2 / 2, 264, w2, 64),
                                    line2.c_str(), line2.size(), text, 0xFFF0E8A0, 0xFFFFF8D0, 0xFFFFF0C0)) {
            // The profile page opens with the active profile already marked.
            set_page(k_profiles);
            m_selected_profile = config.m_active_profile;
        }
    }

    struct round_button {
        std::int32_t m_id;
        const wchar_t* m_normal;
        const wchar_t* m_hot;
        vask::screen_circle m_circle;
        vask::pixel_rect m_rect;
    };
    // The circle is the area that reacts and the rect is where the picture goes, so the corners of
    // a round button do not respond. Both are in virtual units.
    static const round_button k_buttons[] = {
        {k_id_start, L"mmStart", L"mmStartPressed", {509, 467, 112}, {374, 309, 276, 268}},
        {k_id_options, L"mmOptions", L"mmOptionsPressed", {803, 383, 92}, {702, 277, 208, 206}},
        {k_id_scores, L"mmScores", L"mmScoresPressed", {216, 385, 92}, {114, 277, 208, 206}},
        {k_id_quit, L"mmQuit", L"mmQuitPressed", {737, 627, 92}, {636, 519, 208, 206}},
        {k_id_credits, L"mmCredits", L"mmCreditsPressed", {280, 626, 92}, {180, 519, 208, 206}},
        {k_id_awards, L"mmAwards", L"mmAwardsPressed", {512, 669, 75}, {427, 584, 169, 168}},
    };
    for (const round_button& b : k_buttons) {
        const vask::igui::circle_region region(vask::screen_layout::scale_circle(m_layout, b.m_circle));
        if (!vask::igui::region_button(gui, b.m_id, region, vask::screen_layout::scale_rect(m_layout, b.m_rect),
                                       sprite(b.m_normal), sprite(b.m_hot), sprite(b.m_normal)))
            continue;
        switch (b.m_id) {
        case k_id_start:
            start_clicked();
            break;
        case k_id_options:
            // Set directly, without a fade, because the same page stays on screen. The test after
            // the loop sees it in this same pass.
            m_page = k_options;
            break;
        case k_id_scores:
            set_page(k_scores);
            break;
        case k_id_quit:
            // The page stays up until the fade-out ends; update() then returns k_quit instead of
            // k_game.
            m_quit = true;
            m_leaving = true;
            break;
        case k_id_credits:
            set_page(k_help);
            break;
        case k_id_awards:
            set_page(k_awards);
            break;
        default:
            break;
        }
    }

    if (m_page == k_options) {
        gui.m_input_locked = false;
        options_popup(gui);
    }
    if (m_first_profile) {
        gui.m_input_locked = false;
        first_profile_popup(gui);
    }
    gui.m_input_locked = false;
    if (gui.m_drawing) {
        const std::wstring version = vask::wformat(L"v. %d.%d", 1, 2);
        const vask::pixel_rect at = vask::screen_layout::scale_xywh(m_layout, 48, 730, 0, 0);
        vask::igui::draw_centered_shadow_text_scaled(gui, version, {at.m_x, at.m_y}, m_ui->text_font(), k_cream,
                                                     k_shadow, 0.84f);
    }
}

void menu_screen::start_clicked()
{
    // Needs a valid active profile. An interrupted game raises the question that the level page
    // will show.
    profile& p = m_settings->m_config->active_profile();
    m_continue_popup = p.m_game_interrupted;
    // With no progress at all there is nothing to choose, so the first level starts at once and
    // the level page is left out. Finishing the game, an opened second level or an interrupted
    // game each prevent this.
    if (!p.m_game_interrupted && p.m_current_level <= 1 && p.m_max_level[0] <= 1 && p.m_game_complete == 0) {
        m_selected_level = 0;
        m_leaving = true;
        p.m_difficulty = 0;
        p.m_current_level = 1;
        p.m_last_brick_level = 0;
        p.m_last_ball_lost_level = 1;
        p.m_score = 0;
        p.m_lives = 3;
        p.m_game_interrupted = false;
        m_settings->m_show_completion = false;
        return;
    }
    // The difficulty returns to the saved one, clamped because it comes from the stored
    // configuration.
    p.m_difficulty = std::clamp(p.m_saved_difficulty, 0, profile::k_max_difficulty);
    set_page(k_levels);
    // The clamp keeps the page valid even when the stored level lies beyond the last page.
    m_level_page = std::clamp(p.m_current_level / k_levels_per_page, 0, k_level_pages - 1);
}

void menu_screen::options_popup(vask::igui::context& gui)
{
    app_config& config = *m_settings->m_config;
    picture(gui, 155, 108, 714, 552, L"optionspopup");
    if (gui.m_drawing) {
        const vask::pixel_rect title = vask::screen_layout::scale_xywh(m_layout, 522, 130, 0, 0);
        vask::igui::draw_centered_shadow_text_scaled(gui, vask::string_table::get(L"options_title"),
                                                     {title.m_x, title.m_y}, m_ui->title_font(), k_light_cream,
                                                     k_shadow, 1.4f);
        const std::pair<const wchar_t*, std::int32_t> labels[] = {
            {L"fullscreen", 215}, {L"fixed_camera", 289}, {L"music_volume", 365}, {L"sound_volume", 437}};
        for (const auto& [key, y] : labels) {
            const std::wstring& text = vask::string_table::get(key);
            vask::igui::draw_shadow_text_scaled(gui, k_shadow, k_cream,
                                                vask::screen_layout::scale_xywh(m_layout, 231, y, 300, 64),
                                                text.c_str(), text.size(), m_ui->title_font(), 0.8f);
        }
    }

    // The toggle flips this local copy; a click just raises a request in the settings. The tick
    // therefore changes once the device has really switched.
    bool fullscreen = m_services.m_device->factory().fullscreen();
    if (vask::igui::toggle(gui, k_id_fullscreen, vask::screen_layout::scale_xywh(m_layout, 539, 200, 43, 50),
                           fullscreen, sprite(L"tick")))
        m_settings->m_toggle_fullscreen = true;
    // This toggle writes straight into the configuration.
    vask::igui::toggle(gui, k_id_fixed_camera, vask::screen_layout::scale_xywh(m_layout, 539, 274, 43, 50),
                       config.m_fixed_camera, sprite(L"tick"));

    volume_row(gui, 351, k_id_music_minus, k_id_music_plus, config.m_music_volume, true);
    volume_row(gui, 423, k_id_sound_minus, k_id_sound_plus, config.m_sound_volume, false);

    if (button(gui, k_id_options_back, 433, 501, 192, 87, L"back", L"backPressed"))
        m_page = k_main;
}

void menu_screen::volume_row(vask::igui::context& gui, std::int32_t y, std::int32_t minus_id, std::int32_t plus_id,
                             float& volume, bool music)
{
    float step = 0.0f;
    if (button(gui, minus_id, 534, y, 49, 57, L"minusArrow", L"minusArrowPressed"))
        step = -k_volume_step;
    if (button(gui, plus_id, 783, y, 49, 57, L"plusArrow", L"plusArrowPressed"))
        step = k_volume_step;
    // A change goes to the device at once, so it can be heard while the popup is open. The clamp
    // means that a plus at full volume or a minus at silence changes nothing.
    if (step != 0.0f) {
        volume = std::clamp(volume + step, 0.0f, 1.0f);
        if (vask::sound_device* sound = m_services.m_sound_device) {
            if (music)
                sound->m_music_attenuation = vask::volume_to_attenuation(volume);
            else
                sound->m_sound_attenuation = vask::volume_to_attenuation(volume);
        }
        // The music buffer's volume already contains the device's attenuation, so it must be set
        // again to take up the new one.
        if (music)
            set_music_volume(0);
    }
    // The slider travels 157 units, from x 583 at silence to 740 at full volume; 0.5 puts it at
    // 661, the fraction being cut off.
    picture(gui, 583 + static_cast<std::int32_t>(157.0f * volume), y, 43, 67, L"slider");
}

void menu_screen::first_profile_popup(vask::igui::context& gui)
{
    picture(gui, 202, 198, 574, 372, L"welcomePopup");
    if (gui.m_drawing) {
        const vask::pixel_rect l1 = vask::screen_layout::scale_xywh(m_layout, 512, 236, 0, 0);
        vask::igui::draw_centered_text(gui, vask::string_table::get(L"enter_name1"), {l1.m_x, l1.m_y},
                                       m_ui->title_font(), k_light_cream);
        const vask::pixel_rect l2 = vask::screen_layout::scale_xywh(m_layout, 509, 314, 0, 0);
        vask::igui::draw_centered_text(gui, vask::string_table::get(L"enter_name2"), {l2.m_x, l2.m_y},
                                       m_ui->text_font(), k_cream);
    }
    picture(gui, 247, 358, 508, 72, L"enterField");
    // The field takes the focus back whenever it is elsewhere, so typing always goes to the name.
    // The caret moves to the end just at that moment; doing it in each pass would undo the cursor
    // keys.
    if (gui.m_focus != k_id_first_name) {
        gui.m_focus = k_id_first_name;
        gui.m_caret_restart = true;
        gui.m_caret = static_cast<std::int32_t>(m_first_name.size());
    }
    // A true result from the field counts like a click on OK.
    bool accept = vask::igui::text_edit(gui, k_id_first_name, vask::screen_layout::scale_xywh(m_layout, 262, 372, 508, 72),
                                        m_first_name, m_ui->title_font());
    if (m_first_name.empty())
        dimmed(gui, 405, 438, 196, 90, L"ok");
    else if (button(gui, k_id_first_ok, 405, 438, 196, 90, L"ok", L"okPressed"))
        accept = true;
    // The name is tested again because the field can accept while OK is dimmed.
    if (accept && !m_first_name.empty()) {
        app_config& config = *m_settings->m_config;
        append_profile(m_first_name);
        // The popup is opened when there are no profiles, so the new one is at index 0. It is
        // saved at once.
        config.m_active_profile = 0;
        config.save(m_settings->m_config_path);
        m_first_name.clear();
        m_first_profile = false;
    }
}

void menu_screen::levels_page(vask::igui::context& gui)
{
    backdrop(gui, L"levSelectionBackground");
    // With the question open the level tiles and the lower buttons are shown but do not react.
    gui.m_input_locked = m_continue_popup;
    profile& p = m_settings->m_config->active_profile();

    for (std::int32_t r = 0; r < 4; ++r) {
        for (std::int32_t c = 0; c < 5; ++c) {
            // Places run row by row: row 2, column 3 is place 13, drawn at x 68 + 179 * 3 = 605
            // and y 62 + 140 * 2 = 342. Adding the levels of the earlier pages gives the position
            // counted from 0.
            const std::int32_t place = 5 * r + c;
            const std::int32_t i = k_levels_per_page * m_level_page + place;
            // The last page may have fewer levels than tiles; the rest stay empty.
            if (i >= profile::k_levels)
                continue;
            const auto& pair = m_level_sprites[static_cast<std::size_t>(i)];
            const vask::pixel_rect rect = vask::screen_layout::scale_xywh(m_layout, 68 + 179 * c, 62 + 140 * r, 170, 127);
            // A locked level is a faded picture with no button behind it, so it cannot be
            // selected.
            if (!level_playable(p, i)) {
                if (gui.m_drawing)
                    vask::igui::image(gui, pair[0], rect, 0x80808080);
                continue;
            }
            // Without this a second click could replace the selected level while the first one is
            // still fading out.
            if (m_leaving) {
                // During the fade-out the tiles are pictures only.
                if (gui.m_drawing)
                    vask::igui::image(gui, pair[0], rect, 0xFFFFFFFF);
                continue;
            }
            // Widget ids go by place on the page, so the same ids serve all level pages.
            if (vask::igui::button(gui, k_id_level_tile + place, rect, pair[0], pair[1], pair[0], k_pressed)) {
                m_selected_level = i;
                m_leaving = true;
                // Lives and score survive only when an interrupted game has not been refused; in
                // the other cases the chosen level starts afresh.
                if (m_new_game || !p.m_game_interrupted) {
                    p.m_lives = 3;
                    p.m_score = 0;
                    // A new game: the abandoned one's trackers must not carry over.
                    p.m_game_interrupted = false;
                    m_settings->m_show_completion = false;
                }
            }
        }
    }

    if (gui.m_drawing) {
        const std::wstring caption = vask::string_table::format(L"level_numbers", k_levels_per_page * m_level_page + 1,
                                                                k_levels_per_page * m_level_page + k_levels_per_page);
        const vask::pixel_rect at = vask::screen_layout::scale_xywh(m_layout, 400, 684, 0, 0);
        vask::igui::draw_centered_shadow_text_scaled(gui, caption, {at.m_x, at.m_y}, m_ui->title_font(), k_cream,
                                                     k_shadow, 1.0f);
    }

    if (back_button(gui, k_id_level_back)) {
        // Back walks through the level pages first and leaves for the main page from page 0.
        if (m_level_page == 0)
            set_page(k_main);
        else
            --m_level_page;
    }
    static const wchar_t* const k_difficulty[3][2] = {{L"difficultyNormal", L"difficultyNormalPressed"},
                                                      {L"difficultyHard", L"difficultyHardPressed"},
                                                      {L"difficultyInsane", L"difficultyInsanePressed"}};
    // The table needs an entry for every index up to k_max_difficulty.
    const auto& shown = k_difficulty[difficulty_index(p)];
    // The button cycles 0, 1, 2 and back to 0. As level_playable() reads the difficulty, the next
    // pass shows the levels opened for the new one.
    if (button(gui, k_id_difficulty, 574, 666, 192, 87, shown[0], shown[1]))
        p.m_difficulty = (static_cast<std::int32_t>(difficulty_index(p)) + 1) % 3;
    if (m_level_page >= k_level_pages - 1) {
        dimmed(gui, 809, 666, 192, 87, L"next");
    } else if (button(gui, k_id_level_next, 809, 666, 192, 87, L"next", L"nextPressed")) {
        vask::log_record(vask::log_debug()) << "Play game\n";
        ++m_level_page;
    }

    if (m_continue_popup) {
        // The question comes after the page's widgets, so it lies over them and is alone in taking
        // input.
        gui.m_input_locked = false;
        continue_question(gui);
    }
    gui.m_input_locked = false;
}

void menu_screen::continue_question(vask::igui::context& gui)
{
    profile& p = m_settings->m_config->active_profile();
    if (gui.m_drawing) {
        // Black at about half opacity darkens the whole page behind the question.
        vask::igui::image(gui, m_black, {0, 0, m_layout.m_real_w, m_layout.m_real_h}, 0x80FFFFFF);
        vask::igui::image(gui, sprite(L"welcomePopup"), vask::screen_layout::scale_xywh(m_layout, 202, 198, 574, 372),
                          0xFFFFFFFF);
        const auto centred = [&](const std::wstring& text, std::int32_t y, const vask::font_desc& font, const rgba& c) {
            const vask::pixel_rect at = vask::screen_layout::scale_xywh(m_layout, 492, y, 0, 0);
            vask::igui::draw_centered_shadow_text_scaled(gui, text, {at.m_x, at.m_y}, font, c, k_shadow, 1.0f);
        };
        centred(vask::string_table::get(L"continue_game1_1"), 233, m_ui->title_font(), k_light_cream);
        centred(vask::string_table::get(L"continue_game1_2"), 283, m_ui->title_font(), k_light_cream);
        centred(vask::string_table::format(L"continue_game2", p.m_current_level, p.m_score, p.m_lives), 376,
                m_ui->text_font(), k_white);
    }
    if (button(gui, k_id_yes, 266, 438, 196, 90, L"yes", L"yesPressed", k_pressed_white)) {
        // The stored level counts from 1 and the selection from 0: level 7 becomes position 6.
        // Lives and score are left as they were, which is what continuing means.
        m_continue_popup = false;
        m_selected_level = p.m_current_level - 1;
        m_leaving = true;
    }
    if (button(gui, k_id_no, 516, 438, 196, 90, L"no", L"noPressed", k_pressed_white)) {
        // Refusing changes nothing in the profile yet. The page stays, and the next tile clicked
        // resets lives and score.
        m_new_game = true;
        m_continue_popup = false;
    }
}

void menu_screen::scores_page(vask::igui::context& gui)
{
    backdrop(gui, L"scores_background");
    // The rows are text without widgets, so just the drawing pass needs them.
    if (gui.m_drawing) {
        const std::vector<hiscore_entry>& rows = m_settings->m_config->m_hiscores;
        const vask::font_desc& font = m_ui->title_font();
        const double s = vask::to_seconds(m_elapsed);
        const std::size_t count = std::min(rows.size(), app_config::k_hiscore_rows);
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t y = 74 + 54 * static_cast<std::int32_t>(k);
            rgba colour = k_cream;
            // The new row shimmers: each channel swings by 0.1 around its base at its own speed
            // and phase, red between 0.8 and 1.0. A row of -1 matches none.
            if (static_cast<std::int32_t>(k) == m_settings->m_new_hiscore_row)
                colour = {static_cast<float>(0.9 + 0.1 * std::sin(16.0 * s)),
                          static_cast<float>(0.8411765 + 0.1 * std::sin(24.0 * s + 2.0)),
                          static_cast<float>(0.6529412 + 0.1 * std::sin(11.2 * s + 4.0)), 1.0f};
            const std::wstring& name = rows[k].m_name;
            const std::wstring score = vask::wformat(L"%d", rows[k].m_score);
            // Names end at x 568 and scores start at 632, leaving a gap of 64 between the columns.
            // A name 150 wide therefore starts at 418.
            const std::int32_t wn = font.text_width(name.c_str(), name.size());
            const std::int32_t ws = font.text_width(score.c_str(), score.size());
            vask::igui::draw_shadow_text(gui, k_shadow, colour, vask::screen_layout::scale_xywh(m_layout, 568 - wn, y, wn, 72),
                                         name.c_str(), name.size(), font);
            vask::igui::draw_shadow_text(gui, k_shadow, colour, vask::screen_layout::scale_xywh(m_layout, 632, y, ws, 72),
                                         score.c_str(), score.size(), font);
        }
    }
    if (back_button(gui, k_id_scores_back)) {
        set_page(k_main);
        // The highlight belongs to one visit; Escape clears it in the same way.
        m_settings->m_new_hiscore_row = -1;
    }
}

void menu_screen::awards_page(vask::igui::context& gui)
{
    backdrop(gui, L"achBackground");
    const app_config& config = *m_settings->m_config;
    // Without a valid active profile the panel is drawn with no achievement owned.
    std::uint32_t owned = 0;
    if (config.m_active_profile >= 0 && static_cast<std::size_t>(config.m_active_profile) < config.m_profiles.size())
        owned = config.active_profile().m_achievements;
    m_panel->draw(owned);
    if (back_button(gui, k_id_awards_back))
        set_page(k_main);
}

void menu_screen::profiles_page(vask::igui::context& gui)
{
    backdrop(gui, L"profBackground");
    app_config& config = *m_settings->m_config;
    std::vector<profile>& profiles = config.m_profiles;
    const vask::font_desc& font = m_ui->title_font();

    for (std::size_t j = 0; j < profiles.size(); ++j) {
        // Rows are 54 units apart from y 128. The tenth is at 614 and an eleventh would be at 668,
        // so at most ten are shown.
        const std::int32_t y = 128 + 54 * static_cast<std::int32_t>(j);
        if (y >= 668)
            break;
        const vask::pixel_rect rect = vask::screen_layout::scale_xywh(m_layout, 109, y + 12, 577, 44);
        const std::wstring& name = profiles[j].m_name;
        // While a name is being entered the rows are plain text, so the selection cannot change
        // under the edit.
        if (m_adding_profile) {
            if (gui.m_drawing)
                vask::igui::draw_shadow_text(gui, k_shadow, {240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f, 1.0f},
                                             rect, name.c_str(), name.size(), font);
            continue;
        }
        const bool selected = static_cast<std::int32_t>(j) == m_selected_profile;
        if (vask::igui::text_button(gui, k_id_profile_row + static_cast<std::int32_t>(j), rect, name.c_str(),
                                    name.size(), font, selected ? 0xFF40FF40 : 0xFFFFF0C0,
                                    selected ? 0xFF50FF50 : 0xFFFFF8D0, 0xFFFFE0E0))
            m_selected_profile = static_cast<std::int32_t>(j);
    }

    // The field takes the next free row: with three profiles it is at y 128 + 54 * 3 = 290.
    if (m_adding_profile) {
        const std::int32_t n = static_cast<std::int32_t>(profiles.size());
        picture(gui, 94, 128 + 54 * n, 508, 72, L"enterField");
        // Accepting in the field adds the profile but leaves it unselected, unlike the Select
        // button below, which adds, selects and activates it.
        if (vask::igui::text_edit(gui, k_id_new_name, vask::screen_layout::scale_xywh(m_layout, 109, 140 + 54 * n, 478, 44),
                                  m_new_name, font) &&
            !m_new_name.empty()) {
            append_profile(m_new_name);
            m_adding_profile = false;
            m_new_name.clear();
        }
    }

    // While adding, the button confirms the typed name, so it needs one; otherwise it needs a
    // marked row.
    const bool can_select = m_adding_profile ? !m_new_name.empty() : m_selected_profile >= 0;
    if (!can_select) {
        dimmed(gui, 767, 101, 196, 89, L"profSelect");
    } else if (button(gui, k_id_select, 767, 101, 196, 89, L"profSelect", L"profSelectPressed")) {
        if (m_adding_profile) {
            append_profile(m_new_name);
            // The new profile was appended, so it is the last one.
            m_selected_profile = static_cast<std::int32_t>(profiles.size()) - 1;
            m_adding_profile = false;
            m_new_name.clear();
        }
        // The choice becomes active and is saved before the page fades out.
        config.m_active_profile = clamp_index(m_selected_profile, profiles.size());
        config.save(m_settings->m_config_path);
        set_page(k_main);
    }

    if (m_adding_profile || profiles.size() >= k_max_profiles) {
        dimmed(gui, 767, 220, 196, 89, L"profAdd");
    } else if (button(gui, k_id_add, 767, 220, 196, 89, L"profAdd", L"profAddPressed")) {
        // The selection is dropped, so a cancel returns with no row marked. The focus is given in
        // advance to the field, which appears from the next pass on.
        m_selected_profile = -1;
        m_adding_profile = true;
        gui.m_focus = k_id_new_name;
        gui.m_caret_restart = true;
    }

    // Deleting needs at least two profiles, so one always remains, as clamp_index() requires.
    if (profiles.size() <= 1 || m_selected_profile < 0 || m_adding_profile) {
        dimmed(gui, 767, 339, 196, 89, L"profDelete");
    } else if (button(gui, k_id_delete, 767, 339, 196, 89, L"profDelete", L"profDeletePressed")) {
        const std::int32_t index = clamp_index(m_selected_profile, profiles.size());
        profiles.erase(profiles.begin() + index);
        // The same index now marks the next profile, or the new last one: deleting index 2 of
        // three leaves 1 selected.
        m_selected_profile = clamp_index(index, profiles.size());
        // The active index must move along, since the old one may now name another profile or
        // none.
        config.m_active_profile = m_selected_profile;
    }

    // One place and one id serve as Cancel while adding and as Back otherwise. Cancel stays on the
    // page and discards the typed name.
    if (m_adding_profile) {
        if (button(gui, k_id_profiles_back, 767, 458, 196, 89, L"profCancel", L"profCancelPressed")) {
            m_adding_profile = false;
            m_new_name.clear();
            m_selected_profile = -1;
        }
    } else if (button(gui, k_id_profiles_back, 767, 458, 196, 89, L"back", L"backPressed")) {
        m_selected_profile = clamp_index(m_selected_profile, profiles.size());
        // Back saves additions and deletions but does not make the marked row active; that is left
        // to Select.
        config.save(m_settings->m_config_path);
        set_page(k_main);
    }
}

void menu_screen::help_page(vask::igui::context& gui)
{
    backdrop(gui, L"mmCreditsBackground");
    if (back_button(gui, k_id_help_back))
        set_page(k_main);
    // The browser may be absent, in which case the page shows its backdrop and the back button.
    if (!m_help)
        return;
    // The ends replace the arrows with dimmed pictures, so step() is not called from them.
    if (m_help->at_first())
        dimmed(gui, 874, 666, 49, 57, L"minusArrow");
    else if (button(gui, k_id_help_minus, 874, 666, 49, 57, L"minusArrow", L"minusArrowPressed"))
        m_help->step(-1);
    if (m_help->at_last())
        dimmed(gui, 934, 666, 49, 57, L"plusArrow");
    else if (button(gui, k_id_help_plus, 934, 666, 49, 57, L"plusArrow", L"plusArrowPressed"))
        m_help->step(1);
    if (gui.m_drawing)
        m_help->draw(m_layout, m_elapsed, gui);
}

void menu_screen::completion_page(vask::igui::context& gui)
{
    // Repeated in each pass, because update() leaves the volume alone on this page. It silences
    // the menu's own music; the theme belongs to the completion scene.
    set_music_volume(vask::volume_to_attenuation(0.0f));
    if (gui.m_drawing) {
        const vask::pixel_rect title = vask::screen_layout::scale_xywh(m_layout, 512, 72, 0, 0);
        vask::igui::draw_centered_shadow_text_scaled(gui, vask::string_table::get(L"fin_congrats"),
                                                     {title.m_x, title.m_y}, m_ui->title_font(), k_light_cream,
                                                     k_shadow, 1.8f);
        const vask::pixel_rect text = vask::screen_layout::scale_xywh(m_layout, 512, 170, 0, 0);
        vask::igui::draw_centered_shadow_text_scaled(gui, vask::string_table::get(L"fin_text"), {text.m_x, text.m_y},
                                                     m_ui->title_font(), k_white, k_shadow, 0.75f);
    }
    if (back_button(gui, k_id_completion_back)) {
        // make() passes this flag on as the completed-game mark, so clearing it lets the next menu
        // start with audible music.
        m_settings->m_show_completion = false;
        // A new high score leads on to the score table, where its row is highlighted.
        set_page(m_settings->m_new_hiscore ? k_scores : k_main);
    }
}
