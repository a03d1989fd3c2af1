/*
 * Runs the program from its start pictures through preloading to the current screen. The
 * constructor builds the shared services and reads their configuration; each on_idle call then
 * does one step of the stage it is in: a picture frame, one preload entry, or a full update, draw
 * and present. A screen's update returns an id, and any id but stay or quit goes to switch_screen,
 * which destroys the old screen before it makes the next. Key and window handlers run apart from
 * on_idle and leave flags, such as the full-screen and screenshot requests, for a later frame to
 * act on.
 */
#include "game/app/game_app.h"

#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_tree.h"
#include "engine/core/resource_cache.h"
#include "engine/core/string_convert.h"
#include "engine/render/app_window.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/dx_font.h"
#include "engine/render/effect_loader.h"
#include "engine/render/gpu_frame_sync.h"
#include "engine/render/material.h"
#include "engine/render/packed_colour.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/quad_batch.h"
#include "engine/render/resource_manager.h"
#include "engine/render/start_pics.h"
#include "game/app/start_up.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_widgets.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/types.h"
#include "platform/d3dx/surface_file.h"
#include "platform/win32/cursor.h"
#include "platform/win32/key_state.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/messages.h"
#include "platform/win32/system.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// The window's style when not full screen (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU
// | WS_MINIMIZEBOX): a frame that cannot be resized.
constexpr std::int32_t k_windowed_style = 0xCA0000;
// Share of the desktop that the client area takes in each direction: 1280 x 1024 gives 1000 x 800.
constexpr double k_windowed_share = 0.78125;
// Least time in seconds between two loading screens; preload steps in between draw nothing.
constexpr double k_loading_screen_interval = 0.05;
// Used both to write screenshot names and to find the numbers in them, so files saved under
// another prefix would no longer be counted.
constexpr const wchar_t* k_screenshot_prefix = L"quillent_ss";

// The top bit says that the key is down at this moment.
bool ctrl_held() { return (win32::get_async_key_state(win32::k_vk_control) & 0x8000) != 0; }

std::wstring hex(std::uintptr_t value)
{
    // Two hex digits a byte and the terminator, enough for the largest value.
    char text[2 * sizeof value + 1];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return vask::widen(text);
}

// A first run has no profile; a level given at start must still be playable.
void add_default_profile(app_config& config)
{
    profile p;
    p.m_name = cut_profile_name(vask::user_name());
    config.m_profiles.push_back(p);
    // The new profile is the last in the list, so its index is the size less one.
    config.m_active_profile = static_cast<std::int32_t>(config.m_profiles.size()) - 1;
    vask::log_record(vask::log_game()) << "No profile: made the default profile " << p.m_name << '\n';
}

bool has_active_profile(const app_config& config)
{
    return config.m_active_profile >= 0 &&
           config.m_active_profile < static_cast<std::int32_t>(config.m_profiles.size());
}

}  // namespace

void frame_statistics::update(vask::time_stamp now)
{
    ++m_frames;
    // The sum and the frame count cover the time since the last report and start again with it.
    m_sum += vask::seconds_between(m_previous, now);
    m_previous = now;
    // A report once the high word of the difference counts a second or more.
    if (((now - m_last_report) >> 32) != 0) {
        // At least a second has passed and this frame is counted, so neither division meets a
        // zero. 60 frames in 1.2 s give 50 a second and a mean of 0.02 s.
        m_frames_per_second = m_frames / vask::seconds_between(m_last_report, now);
        m_mean_frame_time = m_sum / m_frames;
        m_last_report = now;
        m_frames = 0;
        m_sum = 0.0;
    }
}

// Takes the run of axis events at the front and returns the first event of another kind, or last.
// dispatch_mouse relies on this to keep movement and buttons in order.
mouse_state::event_iterator mouse_state::apply_axis_events(event_iterator first, event_iterator last)
{
    for (; first != last; ++first) {
        axis* a = nullptr;
        switch (first->kind) {
        case vask::mouse_event::k_x:
            a = &m_x;
            break;
        case vask::mouse_event::k_y:
            a = &m_y;
            break;
        case vask::mouse_event::k_wheel:
            a = &m_wheel;
            break;
        default:
            return first;
        }
        // The position runs on from frame to frame, while dispatch_mouse clears the delta for each
        // batch.
        a->m_position += first->value * a->m_scale;
        a->m_delta += first->value * a->m_scale;
        m_changed = 1;
    }
    return first;
}

void mouse_state::apply_button_event(const vask::mouse_event& e)
{
    // The high half is the button's index and the low half its state: 0x00010001 presses button 1
    // and 0x00010000 releases it. The unsigned cast keeps the index from being negative, and one
    // beyond the array is ignored.
    const auto index = static_cast<std::uint32_t>(e.value) >> 16;
    if (index < m_buttons.size())
        m_buttons[index] = (e.value & 0xFFFF) != 0 ? 1 : 0;
}

bool is_accepted_character(wchar_t c)
{
    // ASCII up to '~', control characters such as backspace included, and the Russian letters; the
    // two forms of Yo lie outside the main run and are named one by one.
    return (c >= 0x00 && c <= 0x7E) || c == 0x0401 || (c >= 0x0410 && c <= 0x044F) || c == 0x0451;
}

std::int32_t loading_dots(std::int32_t loaded, std::int32_t entries)
{
    // Adds half a tenth of the entries so that the dots round instead of truncate: of 40 entries,
    // 2 loaded give 1 dot, 18 give 5 and 40 give 10. entries must not be zero.
    return (10 * (loaded + (entries / 10) / 2)) / entries;
}

std::int32_t next_screenshot_number(const std::wstring& folder)
{
    namespace fs = std::filesystem;
    const std::wstring_view prefix = k_screenshot_prefix;
    // Only a run of digits up to the extension is a number: any other name (an old
    // copy, a renamed file) must not make a used number look free.
    constexpr std::size_t k_max_digits = 9;
    std::int32_t largest = 0;
    // With the error code a folder that cannot be read ends the loop instead of throwing, and the
    // result is one past the largest number seen, or 1.
    std::error_code error;
    for (fs::directory_iterator it(fs::path(vask::utf16_to_utf8(folder)), error), end; !error && it != end;
         it.increment(error)) {
        std::wstring name;
        if (!vask::utf8_to_utf16(it->path().filename().string(), name))
            continue;
        const std::size_t at = name.find(prefix);
        if (at == std::wstring::npos)
            continue;
        const std::size_t digits_at = at + prefix.size();
        std::size_t digits_end = digits_at;
        while (digits_end < name.size() && name[digits_end] >= L'0' && name[digits_end] <= L'9')
            ++digits_end;
        const std::size_t digits = digits_end - digits_at;
        if (digits == 0 || digits > k_max_digits || (digits_end < name.size() && name[digits_end] != L'.'))
            continue;
        // quillent_ss00012.png counts as 12 and makes 13 the next number, while "quillent_ss12
        // copy.png" was passed over for the space after its digits. At most nine digits keep the
        // value inside int32.
        largest = std::max(largest, static_cast<std::int32_t>(std::stol(name.substr(digits_at, digits))));
    }
    return largest + 1;
}

game_app::game_app(win32::hwnd window, vask::dx9_device& device, vask::sound_device& sound,
                   vask::dinput_mouse* mouse, start_options& options, screen_maker make_screen)
    : m_options(options),
      m_window(window),
      m_sound(sound),
      m_mouse(mouse),
      m_device(device),
      m_camera(1.0f, 500.0f),
      m_make_screen(std::move(make_screen))
{
    win32::get_window_rect(m_window, m_window_rect);
    m_camera.set_position({0.0f, 0.0f, -10.0f});

    vask::log_record(vask::log_debug()) << "WND rect: " << m_window_rect.left << " " << m_window_rect.top << " "
                                        << m_window_rect.right << " " << m_window_rect.bottom << '\n';
    m_keyboard_layout = win32::get_keyboard_layout(0);
    vask::log_record(vask::log_debug()) << "Current language layout: 0x"
                                        << hex(reinterpret_cast<std::uintptr_t>(m_keyboard_layout)) << '\n';
    m_now = m_timer.elapsed();

    m_preload.load(vask::config_folder + L"preload.txt");

    vask::resource_paths paths;
    paths.m_shader_folder = L"shader/";
    paths.m_mesh_folder = m_options.m_data_prefix + L"mesh/";
    paths.m_skin_mesh_folder = m_options.m_data_prefix + L"skin_mesh/";
    paths.m_texture_folder = m_options.m_data_prefix + L"texture/";
    paths.m_cube_texture_folder = m_options.m_data_prefix + L"cube_texture/";
    paths.m_sound_folder = m_options.m_data_prefix + L"sound/";
    paths.m_music_folder = m_options.m_data_prefix + L"sound/music/";
    // No indexed skinning: skinned meshes are always drawn on the processor's palette.
    paths.m_skin_palette_size = 0;

    m_frame_sync = std::make_unique<vask::gpu_frame_sync>(m_device);
    // Built before the materials, the UI and the particle effects, which all take its caches.
    m_resources = std::make_unique<vask::resource_manager>(m_device, &m_sound, L"", paths);
    // Before the first effect is compiled (the UI context's).
    static_cast<vask::effect_loader&>(*m_resources->m_effect_loader).add_define("SKIN_MATRIX_ARRAY_SIZE", "30");

    m_materials = std::make_unique<vask::material_manager>(
        vask::material_caches{m_resources->m_texture_cache.get(), m_resources->m_cube_texture_cache.get(),
                              m_resources->m_effect_cache.get()});
    if (const auto materials = vask::props::load_stream(vask::config_folder + L"materials.sp"))
        m_materials->parse_config(*materials);

    // Shared by the UI context and the start pictures.
    vask::effect_entry* gui_effect = m_resources->m_effect_cache->get(L"igui", 1);
    m_ui = std::make_unique<ui_context>(m_device, *m_resources->m_texture_cache, *m_resources->m_skin_mesh_cache,
                                        *m_resources->m_static_sound_cache, gui_effect, *m_materials);
    m_settings = std::make_unique<session_settings>(m_options.m_config.get(), m_options.m_config_path);
    m_particle_effects = std::make_unique<vask::particle_effect_manager>(
        m_device, *m_resources->m_effect_cache, *m_resources->m_texture_cache, m_materials.get());

    m_start_pics = std::make_unique<vask::start_pics>(m_device, gui_effect);
    if (const auto pictures = vask::props::load_stream(vask::config_folder + L"start_pics.sp"))
        m_start_pics->read_config(*pictures, *m_resources->m_texture_cache);
    // Read again because the loading above took time, which would otherwise count against the
    // first picture.
    m_now = m_timer.elapsed();
    m_start_pics->start(m_now);
    // Zero starts the preloading at the first entry once the pictures are over; -1 will mark it as
    // done.
    m_preload_index = 0;
}

game_app::~game_app()
{
    // No screen has the id -1, so this only destroys the current one. It comes first because
    // switch_screen still dereferences the services reset below.
    switch_screen(-1);
    m_frame_sync.reset();
    // The UI, the particle effects and the materials were built on the caches of m_resources, so
    // they go before it.
    m_ui.reset();
    m_particle_effects.reset();
    m_materials.reset();
    m_message_font.reset();
    m_resources.reset();
    m_start_pics.reset();
    m_settings.reset();
}

void game_app::after_preload()
{
    m_now = m_timer.elapsed();
    // The overlay draws with this font, and on_idle reaches the overlay only after this function
    // has run.
    m_message_font = std::make_unique<vask::dx_font>(m_device, L"Arial", 12);
    m_particle_effects->load_effects(vask::config_folder + L"effect/*.sp");
    // A level named at start skips the menu.
    switch_screen(m_options.m_level_name.empty() ? screen::k_menu : screen::k_game);
    // Set last, so the first screen is made and entered while the flag is still off.
    vask::set_preload_finished(true);
}

void game_app::switch_screen(std::int32_t id)
{
    // The old screen is gone before the new one is built, so the two never exist side by side. For
    // an unknown id the program is left without a screen.
    m_screen.reset();
    app_config& config = *m_options.m_config;
    session_settings& settings = *m_settings;
    // A local that ends with this call, so a screen must not keep a reference to it. The matrices
    // go in by address, and on_idle refreshes them before each update.
    screen_services services{m_device, *m_resources, *m_materials, *m_particle_effects, *m_ui, settings, config,
                             m_sound, {&m_matrices, {}}};
    if (id == screen::k_menu) {
        // Made before the block below clears m_show_completion, so the menu's constructor still
        // finds the flag set.
        m_screen = m_make_screen(id, services);
        if (settings.m_show_completion) {
            profile& p = config.active_profile();
            // A completed game moves the profile up one difficulty, to the maximum at most, and
            // back to level 1.
            p.m_difficulty = std::min(p.m_difficulty + 1, profile::k_max_difficulty);
            p.m_current_level = 1;
            p.m_last_brick_level = 0;
            p.m_last_ball_lost_level = 1;
            settings.m_show_completion = false;
        }
    } else if (id == screen::k_game) {
        settings.m_new_hiscore = false;
        settings.m_new_hiscore_row = -1;
        if (config.m_profiles.empty())
            add_default_profile(config);
        profile& p = config.active_profile();
        // The level given at start counts only while none has been chosen, which m_chosen_level
        // shows with 0. Otherwise the chosen level, or 1, becomes the profile's current one.
        if (!m_options.m_level_name.empty() && settings.m_chosen_level == 0) {
            services.m_level.m_level_name = m_options.m_level_name;
        } else {
            if (settings.m_chosen_level == 0)
                settings.m_chosen_level = 1;
            p.m_current_level = settings.m_chosen_level;
        }
        // An interrupted game keeps its score, lives and level marks; any other starts afresh with
        // three lives.
        if (!p.m_game_interrupted) {
            p.m_score = 0;
            p.m_lives = 3;
            p.m_last_brick_level = p.m_current_level - 1;
            p.m_last_ball_lost_level = p.m_current_level;
        }
        m_screen = m_make_screen(id, services);
    }
    if (!m_screen)
        return;
    const vask::time_stamp now = m_timer.elapsed();
    m_screen->enter(now);
    // Gives the screen one update before it is first drawn. The returned id is not looked at here,
    // so a request to leave made now has no effect.
    m_screen->update(m_camera.get_matrices(), now, {});
    // A screen made while the window is inactive has missed the activation message, so it is told
    // now.
    if (!m_window_active)
        m_screen->on_event(screen::k_lost_activation);
}

void game_app::on_idle()
{
    m_now = m_timer.elapsed();

    if (m_start_pics) {
        // While pictures are left, each call draws one frame and returns, so preloading has not
        // begun yet.
        m_start_pics->update(m_now);
        if (!m_start_pics->finished()) {
            d3d9::device* d = m_device.device();
            d->begin_scene();
            m_start_pics->draw();
            d->end_scene();
            d->present(nullptr, nullptr, nullptr, nullptr);
            return;
        }
        // Freed as soon as they finish, and this same call goes on to preloading. on_key tests the
        // pointer for the same reason.
        m_start_pics.reset();
    }

    if (m_preload_index != -1) {
        preload_step();
        return;
    }

    if (m_settings->m_toggle_fullscreen)
        toggle_fullscreen();

    // m_previous_frame moves only when a frame is presented, so the first dt after a lost device
    // spans the whole gap.
    const auto dt = static_cast<float>(vask::seconds_between(m_previous_frame, m_now));
    if (m_device.lost())
        return;
    m_matrices = m_camera.get_matrices();

    m_events.clear();
    if (m_mouse && m_mouse->poll())
        m_mouse->take_events(m_events);

    if (m_screen) {
        // The callbacks run before update, which then gets the same events as a list.
        if (!m_events.empty())
            dispatch_mouse(m_events);
        const std::int32_t r = m_screen->update(m_matrices, m_now, m_events);
        if (r == screen::k_quit) {
            win32::post_quit_message(0);
            return;
        }
        if (r != screen::k_stay) {
            switch_screen(r);
            app_config& config = *m_options.m_config;
            // The menu may run before any profile exists.
            if (has_active_profile(config)) {
                profile& p = config.active_profile();
                // Taken after the switch, which may have raised the difficulty, and before the
                // save that writes it out.
                p.m_saved_difficulty = p.m_difficulty;
            }
            config.save(m_options.m_config_path);
            // The new screen is drawn in this very frame, so it first gets this frame's matrices
            // and events.
            if (m_screen)
                m_screen->update(m_matrices, m_now, m_events);
        }
    }

    d3d9::device* d = m_device.device();
    const std::uint32_t flags = vask::get_clear_flags(m_device) & (d3d9::k_clear_target | d3d9::k_clear_zbuffer);
    d->clear(0, nullptr, flags, vask::pack_colour(m_clear_colour), 1.0f, 0);
    // The screen draws before the overlay's scene opens. Direct3D 9 does not nest scenes, so a
    // screen that begins one must end it before it returns.
    if (m_screen)
        m_screen->draw();
    d->begin_scene();
    draw_overlay(dt);
    d->end_scene();

    // Between the end of the scene and present, while the back buffer still holds the finished
    // frame.
    if (m_screenshot_requested) {
        const vask::time_stamp start = m_timer.elapsed();
        take_screenshot();
        m_screenshot_requested = false;
        // The next dt will include the time spent saving, so it is added in advance: a save of 0.5
        // s sets 2.5 s, and about 2 s remain to be seen.
        m_message_seconds = static_cast<float>(vask::seconds_between(start, m_timer.elapsed())) + 2.0f;
    }

    d->present(nullptr, nullptr, nullptr, nullptr);
    win32::sleep(0);
    m_frame_sync->sync();
    m_previous_frame = m_now;
    m_statistics.update(m_now);
}

void game_app::preload_step()
{
    const std::size_t entries = m_preload.size();
    // An empty list ends here on the first call, so the loading screen never divides by zero
    // entries.
    if (static_cast<std::size_t>(m_preload_index) >= entries) {
        m_preload_index = -1;
        after_preload();
        return;
    }
    const vask::resource_list_entry& entry = m_preload[static_cast<std::size_t>(m_preload_index)];
    // Particle systems load even with m_no_preload, which skips only the entries that go to the
    // caches.
    if (entry.m_id == 'p')
        m_particle_effects->load_particle_systems(vask::strip_extension(entry.m_path),
                                                  vask::config_folder + L"particle/" + entry.m_path);
    else if (!m_options.m_no_preload)
        m_preload.preload_entry(*m_resources, static_cast<std::size_t>(m_preload_index));
    ++m_preload_index;

    // The index has already moved on, so a screen drawn now counts the entry just loaded.
    if (vask::seconds_between(m_last_loading_screen, m_now) < k_loading_screen_interval)
        return;
    m_last_loading_screen = m_now;
    draw_loading_screen();
}

void game_app::draw_loading_screen()
{
    vask::igui::context& gui = m_ui->gui();
    vask::igui::begin_frame(gui, m_now);
    d3d9::device* d = m_device.device();
    d->clear(0, nullptr, d3d9::k_clear_target | d3d9::k_clear_zbuffer, 0xFFFFFFFFu, 1.0f, 0);
    d->begin_scene();
    const d3d9::viewport& viewport = m_device.viewport();
    const vask::screen_layout layout = vask::make_screen_layout(static_cast<std::int32_t>(viewport.m_width),
                                                                static_cast<std::int32_t>(viewport.m_height));
    vask::igui::image(gui, m_ui->loading_screen(), vask::screen_layout::scale_xywh(layout, 256, 128, 512, 512),
                      0xFFFFFFFFu);
    const std::int32_t dots = loading_dots(m_preload_index, static_cast<std::int32_t>(m_preload.size()));
    // Ten dots of 50 units run from 261 to 761, inside the picture's 256 to 768.
    for (std::int32_t i = 0; i < dots; ++i)
        vask::igui::image(gui, m_ui->loading_dot(), vask::screen_layout::scale_xywh(layout, 261 + 50 * i, 560, 50, 50),
                          0xFFFFFFFFu);
    if (!gui.m_deferred)
        m_ui->quads().end();
    vask::igui::render(gui, true);
    d->end_scene();
    d->present(nullptr, nullptr, nullptr, nullptr);
}

void game_app::toggle_fullscreen()
{
    vask::log_record(vask::log_gfx()) << "Toggle fullscreen!\n";
    // Cleared before the work, so a throw below does not leave the request standing for the next
    // frame.
    m_settings->m_toggle_fullscreen = false;
    vask::dx9_device_factory& factory = m_device.factory();
    const d3d9::display_mode& desktop = factory.desktop_mode();
    if (factory.fullscreen()) {
        go_windowed();
    } else {
        // Takes the frame off the window for full screen; go_windowed puts it back if no mode is
        // found.
        win32::set_window_long(m_window, win32::k_gwl_style, 0);
        if (!factory.select_fullscreen(static_cast<int>(desktop.m_width), static_cast<int>(desktop.m_height),
                                       static_cast<int>(desktop.m_refresh_rate))) {
            // A borderless window saved as full screen would come back at the next start.
            vask::log_record(vask::log_gfx()) << "No full-screen mode of the desktop size: staying windowed\n";
            go_windowed();
        }
    }
    // Asked of the factory and not of the request, since the window may have stayed windowed.
    m_options.m_config->m_fullscreen = factory.fullscreen();
    if (!factory.fullscreen())
        win32::show_window(m_window, win32::k_sw_shownormal);
    // Direct3D 9 refuses a reset while resources of the default pool exist, so they are given up
    // first.
    m_device.lose_resources();
    try {
        m_device.reset_device();
    } catch (const std::exception& e) {
        // In a window there is nothing left to fall back to, so the failure goes to the caller.
        if (!factory.fullscreen())
            throw;
        vask::log_record(vask::log_gfx()) << "Full screen failed (" << e.what() << "): staying windowed\n";
        go_windowed();
        m_options.m_config->m_fullscreen = false;
        win32::show_window(m_window, win32::k_sw_shownormal);
        // A second failure is not caught here and leaves the function.
        m_device.reset_device();
    }
}

// Selects the mode and shapes the window only; the change takes hold with the device reset that
// toggle_fullscreen makes afterwards.
void game_app::go_windowed()
{
    vask::dx9_device_factory& factory = m_device.factory();
    const d3d9::display_mode& desktop = factory.desktop_mode();
    factory.select_windowed();
    // The style goes before the size, because the outer size for a given client area depends on
    // the frame.
    win32::set_window_long(m_window, win32::k_gwl_style, k_windowed_style);
    vask::set_client_size(m_window, static_cast<int>(desktop.m_width * k_windowed_share),
                          static_cast<int>(k_windowed_share * desktop.m_height));
}

void game_app::draw_overlay(float dt)
{
    if (show_frame_time)
        draw_frame_time();
    if (m_message_seconds > 0.0f) {
        const d3d9::rect area{0, 0, 1024, 200};
        // Opaque until the last half second, then fading: 0.25 s left gives an alpha of 0.5.
        m_message_font->draw_text({1.0f, 1.0f, 1.0f, std::min(1.0f, 2.0f * m_message_seconds)}, area, m_message);
        m_message_seconds -= dt;
    }
}

void game_app::draw_frame_time()
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f/%.2fms", m_statistics.m_frames_per_second,
                  m_statistics.m_mean_frame_time * 1000.0);
    const std::wstring wide = vask::widen(text);
    d3d9::rect area{};
    m_message_font->measure_text(wide, area);
    // The text is set against the right edge by its measured width: on a viewport 1024 wide, a
    // text of 100 runs from 920 to 1020.
    const auto right = static_cast<std::int32_t>(m_device.viewport().m_width) - 4;
    const d3d9::rect placed{right - (area.m_right - area.m_left), 2, right, 2 + (area.m_bottom - area.m_top)};
    m_message_font->draw_text({1.0f, 1.0f, 1.0f, 1.0f}, placed, wide);
}

void game_app::take_screenshot()
{
    const std::wstring folder = vask::exe_folder + L"screenshots/";
    std::uint32_t attributes = win32::get_file_attributes(folder);
    // The folder is made only when it is missing; another failure goes straight to the message.
    // The error read here is that of the query above, so no other system call may come between.
    if (attributes == win32::k_invalid_file_attributes && !vask::last_error_not_missing()) {
        vask::create_directories(folder);
        attributes = win32::get_file_attributes(folder);
    }
    if (attributes != win32::k_file_attribute_directory) {
        // on_idle sets the display time after every attempt, so this message is shown as well.
        m_message = L"Unable to access directory to save screenshots: " + folder;
        return;
    }
    const std::int32_t number = next_screenshot_number(folder);
    wchar_t digits[16];
    // Pads to five digits, so 13 becomes 00013; longer numbers are not cut.
    std::swprintf(digits, 16, L"%05d", number);
    const std::wstring name = folder + k_screenshot_prefix + digits + L".png";
    vask::log_record(vask::log_game()) << "Saving scrshot: " << name << '\n';
    bool saved = false;
    d3d9::surface* back = nullptr;
    if (d3d9::succeeded(m_device.device()->get_back_buffer(0, 0, d3d9::back_buffer_type::k_mono, &back)) && back) {
        saved = d3d9::succeeded(
            d3dx::save_surface_to_file(name, d3dx::image_file_format::k_png, back, nullptr, nullptr));
        // Fetching the back buffer added a reference, and one left held would make a later device
        // reset fail.
        back->release();
    }
    if (saved) {
        vask::log_record(vask::log_game()) << "Scrshot saved: " << name << '\n';
        m_message = L"Screenshot saved: " + vask::to_backslashes(name);
    } else {
        vask::log_record(vask::log_game()) << "Failed to save scrshot: " << name << '\n';
        m_message = L"Failed to save scrshot: " + vask::to_backslashes(name);
    }
}

void game_app::on_resize(int width, int height) { m_device.resize(width, height); }

std::int32_t game_app::on_window_message(int kind, win32::wparam w, win32::lparam l)
{
    if (kind == k_set_cursor) {
        win32::set_cursor(win32::load_cursor(nullptr, win32::k_idc_arrow));
        // The system arrow is shown, so Direct3D's own cursor stays hidden.
        m_device.device()->show_cursor(false);
        return 1;
    }
    if (kind != k_activation)
        return 0;
    vask::log_record(vask::log_debug()) << "wndmsg_activate: w: " << w << " l: " << l << '\n';
    // The low word holds the activation state, and zero means that the window was deactivated.
    const bool active = win32::loword(w) != 0;
    if (m_screen) {
        // Compares with the state before this message, so losing activation is reported once, at
        // the change. The event below goes out for every activation message.
        if (m_window_active && !active)
            m_screen->on_event(screen::k_lost_activation);
        m_screen->on_event(active ? screen::k_became_active : screen::k_became_inactive);
    }
    m_window_active = active;
    return 0;
}

bool game_app::skip_frame()
{
    const bool preloading = m_preload_index != -1;
    if (m_device.lost())
        win32::sleep(preloading ? 5 : 50);
    if (!m_window_active)
        win32::sleep(preloading ? 5 : 20);
    // Comes after the waits and may change the lost state, so the result is read afterwards. A
    // lost device and an inactive window wait one after the other: 50 + 20 = 70 ms once preloading
    // is over.
    m_device.check_device();
    return m_device.lost();
}

void game_app::on_key(std::uint32_t virtual_key, win32::lparam l, bool down)
{
    // Escape only turns the pictures' fader; on_idle still decides when they are finished.
    if (m_start_pics && down && virtual_key == static_cast<std::uint32_t>(win32::k_vk_escape))
        m_start_pics->fader().set_direction(true, m_timer.elapsed());
    if (m_screen) {
        m_screen->on_key(virtual_key, down);
        if (down) {
            wchar_t buffer[16];
            const std::uint32_t scan_code = win32::hiword(static_cast<std::uintptr_t>(l)) != 0 ? 1 : 0;
            // Uses the key states from before this press, so a Shift already held applies. A dead
            // key gives a negative count, and neither that nor zero enters the loop.
            const int count =
                win32::to_unicode_ex(virtual_key, scan_code, m_key_state, buffer, 16, 0, m_keyboard_layout);
            for (int i = 0; i < count; ++i) {
                if (is_accepted_character(buffer[i]))
                    m_screen->on_char(buffer[i]);
                else
                    vask::log_record(vask::log_debug())
                        << "wchar_t: 0x" << hex(static_cast<std::uint16_t>(buffer[i])) << " discarded\n";
            }
        }
    }
    // Taken on release, because Windows sends no key-down message for Print Screen.
    if (!down && virtual_key == static_cast<std::uint32_t>(win32::k_vk_snapshot))
        m_screenshot_requested = true;
    // 0x80 is the bit that marks a key as down for the translation above, and the mask keeps the
    // index within 0 to 255.
    m_key_state[virtual_key & 0xFF] = down ? 0x80 : 0;
}

win32::lresult game_app::pre_handle(win32::hwnd, std::uint32_t message, win32::wparam w, win32::lparam l, bool&)
{
    if (message == win32::k_wm_inputlangchange) {
        // on_key translates later presses with this layout.
        m_keyboard_layout = reinterpret_cast<win32::hkl>(l);
        vask::log_record(vask::log_debug()) << "Language layout: 0x" << hex(static_cast<std::uintptr_t>(l)) << '\n';
    } else if (message == win32::k_wm_syskeydown && w == static_cast<win32::wparam>(win32::k_vk_return) &&
               (static_cast<std::uintptr_t>(l) & 0x20000000u) != 0) {
        // Alt+Enter: bit 29 of the message's parameter says that Alt is held. The switch waits for
        // on_idle, so the device is not reset inside a message handler.
        m_settings->m_toggle_fullscreen = true;
    }
    return 0;
}

void game_app::dispatch_mouse(const std::vector<vask::mouse_event>& events)
{
    mouse_state& m = m_mouse_state;
    // Only the change mark and the deltas belong to this batch; positions and button states carry
    // over. The function uses m_screen unchecked, so the caller must have one.
    m.m_changed = 0;
    m.m_x.m_delta = 0;
    m.m_y.m_delta = 0;
    m.m_wheel.m_delta = 0;
    std::array<std::uint8_t, 4> previous = m.m_buttons;
    // Runs of movement alternate with single button events, and buttons are compared after each
    // one. A press and release within one batch therefore both reach the screen.
    for (auto it = events.begin();;) {
        it = m.apply_axis_events(it, events.end());
        if (it == events.end())
            break;
        m.apply_button_event(*it++);
        for (std::size_t i = 0; i < m.m_buttons.size(); ++i) {
            if (m.m_buttons[i] == previous[i])
                continue;
            const bool pressed = m.m_buttons[i] != 0;
            m_screen->on_mouse_button(static_cast<std::int32_t>(i) + 1, pressed);
            if (pressed) {
                // The second button drags the camera alone or with Ctrl, in different modes, while
                // the first does so only with Ctrl and is otherwise left to the screen.
                if (i == 1)
                    m_drag.begin_drag(m_camera, ctrl_held() ? vask::drag_controller::k_dolly
                                                            : vask::drag_controller::k_pan);
                else if (i == 0 && ctrl_held())
                    m_drag.begin_drag(m_camera, vask::drag_controller::k_turn);
            } else {
                // The release of any button accepts the drag, whichever one began it.
                m_drag.accept_drag();
            }
            previous[i] = m.m_buttons[i];
        }
    }
    if (m.m_changed) {
        // Positions are in 256ths, so 7680 is 30 whole units and gives 1.0. The vertical one is
        // negated.
        m_drag.update_drag(static_cast<float>(m.m_x.m_position >> 8) / 30.0f,
                           -static_cast<float>(m.m_y.m_position >> 8) / 30.0f);
        // One call for the whole batch, after its button events, with the deltas summed.
        m_screen->on_mouse_move(m.m_x.m_delta / 256, m.m_y.m_delta / 256);
    }
}
