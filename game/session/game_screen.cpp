/*
 * Runs the game screen: it loads the assets, builds each level's arena and bat, and draws the
 * scene, the HUD and the dialogs. The flow of the game is decided by m_machine, which holds a
 * reference to this screen; update hands it the time, and the small methods here carry out single
 * steps on the arena, the bat, the sounds and the panel. Button presses travel the other way, from
 * the GUI callback to the machine. The arena and the bat exist only once build_level has run, and
 * the methods that use them rely on that.
 */
#include "game/session/game_screen.h"

#include "engine/audio/sound_device.h"
#include "engine/audio/streaming_sound.h"
#include "engine/core/archive.h"
#include "engine/core/archive_stream.h"
#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"
#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/string_table.h"
#include "engine/core/vector_math.h"
#include "engine/render/dx9_device.h"
#include "engine/render/material.h"
#include "engine/render/particle_effect_manager.h"
#include "engine/render/quad_batch.h"
#include "engine/render/resource_manager.h"
#include "game/session/bat_track.h"
#include "game/session/hud_values.h"
#include "game/store/app_config.h"
#include "game/store/session_settings.h"
#include "game/ui/achievement_panel.h"
#include "game/ui/igui_text.h"
#include "game/ui/igui_widgets.h"
#include "game/ui/ui_context.h"
#include "game/world/arena_desc.h"
#include "game/world/ball.h"
#include "game/world/bat.h"
#include "game/world/bonus.h"
#include "game/world/bonus_modifiers.h"
#include "game/world/level_scene.h"
#include "platform/d3d9/interfaces.h"

#include <algorithm>
#include <cmath>

namespace {

using vask::igui::rgba;

constexpr rgba k_white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr rgba k_banner_colour{1.0f, 248.0f / 255.0f, 208.0f / 255.0f, 1.0f};
constexpr rgba k_label_colour{1.0f, 240.0f / 255.0f, 192.0f / 255.0f, 1.0f};
// The top byte is the alpha, here about half. The darkness comes from the black sprite drawn with
// it, not from this colour.
constexpr std::uint32_t k_half_black = 0x80FFFFFF;
constexpr std::uint32_t k_greyed = 0xC0808080;
constexpr vask::screen_point k_shadow{-1, 1};
constexpr vask::pixel_rect k_popup_rect{202, 198, 574, 372};

constexpr std::int32_t k_slot_ball_new = 4;
// The level-complete sound and the statistics page's item sound are both requested on this slot.
constexpr std::int32_t k_slot_level_end = 10;
constexpr std::int32_t k_next_level_kind = 12;

constexpr std::int32_t k_yes_id = 0x3700;
constexpr std::int32_t k_no_id = 0x3800;
constexpr std::int32_t k_achievement_ok_id = 0x3A00;
constexpr std::int32_t k_statistics_ok_id = 0x4000;

// The clip table of the bat's model, in seconds.
constexpr std::array<bat_clip, 3> k_bat_clips{bat_clip{0.0f, 2.25f}, bat_clip{2.28125f, 2.6875f},
                                              bat_clip{5.0f, 2.4375f}};

// Throws when the stream is missing or not open. The stream's ownership moves into the block input
// and from there into the archive, which has to outlive the iarchive built on it.
arena_desc read_level(const std::wstring& path)
{
    vask::read_stream_ptr stream = vask::open_stream(vask::data_folder + path, false);
    if (!stream || !stream->is_open())
        vask::throw_runtime_error(L"cannot open block input");
    tessarin::in_archive ar(std::make_unique<tessarin::block_input>(std::move(stream)));
    tessarin::iarchive ia(ar);
    arena_desc desc;
    load_arena_desc(ia, desc);
    return desc;
}

// A missing file is fatal here, unlike the brick configuration, whose failure is only logged:
// new_ball reads the result without a check.
std::shared_ptr<ball_config> load_ball_config(world_services& world)
{
    const auto root = vask::props::load_stream(vask::config_folder + L"ball_config.sp");
    if (!root)
        vask::throw_runtime_error(L"unable to load ball config");
    return resolve_ball_config(read_ball_config_desc(*root), world);
}

void text(vask::igui::context& gui, const vask::font_desc& font, const vask::pixel_rect& rect, const std::wstring& s,
          std::uint32_t colour)
{
    vask::igui::draw_text(gui, font, rect, s.c_str(), s.size(), colour);
}

}  // namespace

// The direction is (sin, -cos), so an angle of 0 points straight along negative y, towards the
// bat's side of the field. Taking pi/8 off a draw scaled by pi/4 centres the spread on that
// direction. The ball is started here but takes part in a level only after the caller adds it to
// the arena.
std::shared_ptr<ball> spawn_ball(world_services& services, vask::time_stamp time, float speed, float extra,
                                 std::shared_ptr<const ball_config> config)
{
    const float angle = vask::random_float(d3dx::k_pi / 4.0f) - d3dx::k_pi / 8.0f;
    const float full_speed = speed + vask::random_float(extra);
    auto b = std::make_shared<ball>(d3dx::vector2{2.0f, 2.0f}, d3dx::vector2{std::sin(angle), -std::cos(angle)},
                                    full_speed, std::move(config), services);
    b->start(time);
    return b;
}

// The order of loading matters: the brick types, the camera, the ball configuration and the sounds
// have to be ready before start_first_level, because building a level and serving a ball draw on
// them. The level-number callback captures the UI's address and not the services object, so it
// does not depend on s staying alive.
game_screen::game_screen(screen_services& s)
    : m_device(&s.m_device), m_materials(&s.m_materials), m_resources(&s.m_resources), m_effects(&s.m_effects),
      m_ui(&s.m_ui), m_settings(&s.m_settings), m_config(&s.m_config), m_app_camera(s.m_level.m_matrices),
      m_level_name(s.m_level.m_level_name), m_world(s.m_resources, s.m_materials, &s.m_effects),
      m_layout(vask::make_screen_layout(static_cast<std::int32_t>(s.m_device.viewport().m_width),
                                        static_cast<std::int32_t>(s.m_device.viewport().m_height))),
      m_machine(*this, s.m_config, s.m_settings,
                [ui = &s.m_ui](std::int32_t index) { return ui->level_number(index); })
{
    // Without the file m_brick_types stays as it was constructed, and the screen carries on.
    if (const auto bricks = vask::props::load_stream(vask::config_folder + L"brick_config.sp"))
        load_brick_config(*bricks, m_brick_types);
    else
        vask::log_record(vask::log_error()) << "Loading of brick_config failed\n";

    const auto& viewport = m_device->viewport();
    m_camera = load_camera_rig(static_cast<float>(viewport.m_width) / static_cast<float>(viewport.m_height),
                               m_config->m_fixed_camera);
    // The rig's bat value is still 0, so the first matrices show the view for the left end of the
    // track until update_camera follows the bat.
    m_camera->matrices(m_camera_matrices);

    m_ball_config = load_ball_config(m_world);

    vask::texture_cache_base& textures = *m_resources->m_texture_cache;
    const vask::atlas& atlas = m_ui->ingame_atlas();
    // The two arrays are paired by index, so a new sprite needs its name at the same place in the
    // other one. The loop takes its bound from this array alone and would read past a shorter list
    // of names.
    vask::texture_ref* sprites[] = {&m_heart, &m_black, &m_level_icon, &m_popup, &m_ok, &m_ok_pressed,
                                    &m_yes, &m_yes_pressed, &m_no, &m_no_pressed, &m_ach_background};
    const wchar_t* names[] = {L"heart", L"cgui/black", L"level_icon", L"WelcomePopup", L"OK", L"OKPressed",
                              L"YES", L"YESPressed", L"NO", L"NOPressed", L"achBackground"};
    for (std::size_t i = 0; i < std::size(sprites); ++i)
        *sprites[i] = vask::make_atlas_texture_ref(textures, names[i], atlas);

    if (m_resources->m_effect_cache)
        m_shared_effect = m_resources->m_effect_cache->get(L"shared", 0);

    m_snd_level_complete = m_world.sound(L"sound/level_complete");
    m_snd_ball_new = m_world.sound(L"sound/ball_new");
    m_snd_stats_item = m_world.sound(L"sound/stats_item");
    sound_entry* unlock = m_world.sound(L"sound/achievement");
    sound_entry* fly = m_world.sound(L"sound/trophy_fly");
    sound_entry* placed = m_world.sound(L"sound/trophy_placed");
    m_panel = std::make_unique<achievement_panel>(*m_ui, unlock, fly, placed, m_sounds);

    m_machine.start_first_level(m_level_name);

    // Both the cache and the loaded object may be absent, and the game then runs without music;
    // every later use of m_music repeats the check.
    if (m_resources->m_streaming_sound_cache) {
        m_music = m_resources->m_streaming_sound_cache->get(L"game_theme", 0);
        if (m_music && m_music->m_object) {
            m_music->m_object->play();
            m_music->m_object->set_loop(true);
            m_music->m_object->set_volume(0);
        }
    }
}

game_screen::~game_screen()
{
    // The music comes from a shared cache, so it is stopped explicitly instead of being left to
    // the end of the screen's life.
    if (m_music && m_music->m_object)
        m_music->m_object->stop();
    // The arena and its modifiers point at the counters and the sound slots.
    m_arena.reset();
    // The panel was given m_sounds, so it too goes before the members are destroyed.
    m_panel.reset();
}

void game_screen::enter(vask::time_stamp now) { m_machine.enter(now); }

// The layout is rebuilt each time, so a changed viewport takes effect at once. The mouse events
// are converted before the machine runs because run_gui reads m_gui_events. The camera passed in
// is ignored; the level works with the screen's own m_camera_matrices, and the result is the
// machine's code.
std::int32_t game_screen::update(const vask::camera_matrices&, vask::time_stamp now,
                                 const std::vector<vask::mouse_event>& events)
{
    m_layout = vask::make_screen_layout(static_cast<std::int32_t>(m_device->viewport().m_width),
                                        static_cast<std::int32_t>(m_device->viewport().m_height));
    m_gui_events.clear();
    vask::igui::convert_mouse_events(events, m_gui_events);
    return m_machine.update(now);
}

void game_screen::on_event(std::int32_t code)
{
    // This event ends here and never reaches the machine. Moving the volume by 1000 and back
    // leaves it as it was, but makes the last call a real change of value instead of a repeat.
    if (code == screen::k_became_active) {
        if (m_music && m_music->m_object) {
            const std::int32_t v = m_music->m_object->get_volume();
            m_music->m_object->set_volume(v - 1000);
            m_music->m_object->set_volume(v);
        }
        return;
    }
    m_machine.on_event(code);
}

// These queries read the arena without a null check, so a level has to be built before they are
// called.
std::int32_t game_screen::ball_count() const { return static_cast<std::int32_t>(m_arena->m_balls.size()); }
std::int32_t game_screen::brick_count() const { return static_cast<std::int32_t>(m_arena->m_bricks.size()); }
std::int32_t game_screen::carrier_count() const { return static_cast<std::int32_t>(m_arena->m_carriers.size()); }
bool game_screen::brick_shot() const { return m_arena->m_brick_shot; }

// Copies the counters out, so the result stays valid after the arena is replaced by the next
// level's.
level_statistics game_screen::statistics() const
{
    level_statistics s;
    s.m_bricks_destroyed = m_arena->m_bricks_destroyed;
    s.m_bricks_by_ball = m_arena->m_bricks_by_ball;
    s.m_blobs_spawned = m_arena->m_blobs_spawned;
    s.m_blobs_caught = m_arena->m_blobs_caught;
    s.m_bonuses_spawned = m_arena->m_bonuses_spawned;
    s.m_bonuses_caught = m_arena->m_bonuses_caught;
    return s;
}

// Replaces the arena and the bat with those of a new level. The file is read before anything is
// touched, so a throw there leaves the old level in place. After that each step needs the one
// before: the scene supplies the walls, the walls give the track, the track places the bat, and
// the arena is started only once it has its bat.
void game_screen::build_level(const std::wstring& path, vask::time_stamp game_time)
{
    const arena_desc desc = read_level(path);
    const std::int32_t difficulty = m_machine.difficulty();
    // The difficulty is used as an index without a check, so it has to be a valid row of the
    // table.
    const difficulty_row& row = difficulty_table[static_cast<std::size_t>(difficulty)];
    vask::log_record(vask::log_game()) << "Difficulty: " << m_machine.player().m_difficulty
                                       << ", score multiplier: " << row.m_score_multiplier << "\n";

    auto next = std::make_unique<arena>(m_world, difficulty, &m_sounds, &m_machine.play());
    // The old arena is destroyed by this assignment, after the new one is complete, so for a
    // moment both exist.
    m_arena = std::move(next);
    m_arena->set_modifier_maker(make_bonus_modifier);
    build_level_scene({&m_world, &desc, &m_sounds}, m_brick_types, *m_arena);

    // The search needs the full list, since the lowest corner sets the line's height; only
    // afterwards may the walls at or below the line go.
    const bat_track track = find_bat_track(m_arena->m_walls);
    erase_walls_below(m_arena->m_walls, track.m_left.y);

    bat_model model;
    model.m_clips = k_bat_clips;
    model.m_skin_material = m_world.material(L"skin.skin_tex0");
    model.m_skin_model = m_world.skin_model(L"bat/simple_bat", 2);
    model.m_texture = m_world.texture(L"bat");
    model.m_shadow_mesh = m_world.mesh(L"misc/identity_plane");
    model.m_shadow_material = m_world.material(L"ball.shadow");
    // The track is two-dimensional and the bat lives in three: a track point (x, y) becomes (x, 0,
    // y), so the level's y runs along the world's z.
    m_bat = std::make_shared<bat>(m_world, model, d3dx::vector3{track.m_left.x, 0.0f, track.m_left.y},
                                  d3dx::vector3{track.m_right.x, 0.0f, track.m_right.y});
    // All the bat's stamps start at the level's game time, so intervals measured from them begin
    // at zero and do not reach back before the level.
    m_bat->m_spare_stamp = m_bat->m_now = m_bat->m_width_change = m_bat->m_last_hit = m_bat->m_clip_start =
        game_time;
    m_bat->m_last_hit_position = 0.0f;
    m_arena->m_bat = m_bat;
    m_arena->start(game_time);
}

// Serves a ball that a hold modifier ties to the bat. The modifier is started and added before the
// ball's first update, and clearing the frozen flag at the end undoes the lock that lose_ball or
// finish_level has set.
void game_screen::new_ball(vask::time_stamp t)
{
    m_sounds.request(k_slot_ball_new, m_snd_ball_new);
    // The base speed of 10 is scaled by the difficulty, so a factor of 1.2 would give 12. The
    // extra passed below is 0, which leaves no random share in the speed.
    const float speed =
        10.0f * difficulty_table[static_cast<std::size_t>(m_machine.difficulty())].m_ball_speed_factor;
    auto b = spawn_ball(m_world, t, speed, 0.0f, m_ball_config);
    b->m_launch_effect = m_world.create_effect(m_ball_config->m_new_effect, t);
    place_effect(b->m_launch_effect, b->translation());
    m_arena->add_ball(b);
    auto hold = std::make_shared<ball_hold_modifier>(b, m_bat);
    hold->start(t);
    m_arena->add_modifier(hold);
    b->update(t);
    m_bat->set_animation(0, true);
    m_bat->m_flags &= ~bat::k_frozen;
}

// Takes the bat out of play after a lost ball. The frozen flag is set after reset, so nothing that
// reset does to the flags can undo it; bat_locked reports it until new_ball clears it.
void game_screen::lose_ball(vask::time_stamp)
{
    m_bat->set_animation(1, false);
    // Score blobs are left alone and can still be caught; the other carriers begin to fade,
    // counted from their own last update and not from the time passed in.
    for (const auto& c : m_arena->m_carriers) {
        if (c->is_score_blob())
            continue;
        c->m_fade_start = c->m_last_update;
        c->m_fading = true;
    }
    m_arena->clear_modifiers();
    m_bat->reset();
    m_bat->m_flags |= bat::k_frozen;
}

// The box only carries a position, the middle of the field at (0, 15). create_bonus may return
// null, and then nothing is dropped. Both stamps are set to t so that the carrier's age counts
// from this moment.
void game_screen::drop_next_level(vask::time_stamp t)
{
    vask::oriented_box box;
    box.m_centre = {0.0f, 15.0f};
    if (auto carrier = m_arena->create_bonus(k_next_level_kind, t, box)) {
        carrier->m_last_update = t;
        carrier->m_creation = t;
        m_arena->add_bonus_carrier(carrier);
    }
}

// Clears and freezes in the same order as lose_ball, but plays another animation and leaves the
// bonus carriers as they are.
void game_screen::finish_level(vask::time_stamp)
{
    m_arena->clear_modifiers();
    m_bat->reset();
    m_bat->m_flags |= bat::k_frozen;
    m_bat->set_animation(2, false);
    m_sounds.request(k_slot_level_end, m_snd_level_complete);
}

void game_screen::update_level(vask::time_stamp t) { m_arena->update(m_camera_matrices, t); }

void game_screen::update_effects(vask::time_stamp t) { m_effects->update(t); }

bool game_screen::bat_locked() const { return (m_bat->m_flags & bat::k_frozen) != 0; }
void game_screen::set_bat_control(float value) { m_bat->m_control = value; }
void game_screen::bat_idle() { m_bat->set_animation(0, true); }

// Does nothing unless the magnet flag is set and the bat holds a ball, so it can be called at any
// time once a bat exists.
void game_screen::release_held_balls()
{
    if ((m_bat->m_flags & bat::k_magnet) && !m_bat->m_held_balls.empty())
        m_bat->release_balls();
}

void game_screen::fire_button(vask::time_stamp t, bool pressed) { m_arena->on_button(t, pressed); }

void game_screen::begin_gui(vask::time_stamp now) { vask::igui::begin_frame(m_ui->gui(), now); }

// Has to run after the bat's control is set and before the drawing, because the arena, the HUD and
// the effects share these matrices.
void game_screen::update_camera()
{
    m_camera->m_bat_value = m_bat->m_control;
    m_camera->matrices(m_camera_matrices);
}

void game_screen::draw_banner(const std::wstring& s, std::int32_t x)
{
    vask::igui::context& gui = m_ui->gui();
    // Width and height are 0 because only the scaled point is used; the text is centred on it.
    const vask::pixel_rect p = vask::screen_layout::scale_xywh(m_layout, x, 271, 0, 0);
    vask::igui::draw_centered_text(gui, s, {p.m_x, p.m_y}, m_ui->title_font(), k_banner_colour);
    // Without deferral nothing later closes the quad batch for this text, so it is ended here;
    // deferred text is left for the GUI's render.
    if (!gui.m_deferred)
        m_ui->quads().end();
}

void game_screen::set_music_level(float level)
{
    // The sound takes an attenuation and not a linear level, hence the conversion.
    if (m_music && m_music->m_object)
        m_music->m_object->set_volume(vask::volume_to_attenuation(level));
}

void game_screen::draw_sprite(const vask::texture_ref& sprite, const vask::pixel_rect& layout_rect,
                              std::uint32_t colour)
{
    vask::igui::add_sprite(m_ui->gui(), sprite.m_texture, sprite.m_uv,
                           vask::screen_layout::scale_rect(m_layout, layout_rect), colour);
}

vask::pixel_rect game_screen::whole_screen() const { return {0, 0, m_layout.m_real_w, m_layout.m_real_h}; }

// Uses the real screen size in place of a scaled layout rectangle, so the sprite reaches the
// screen's edges whatever the layout's scale is.
void game_screen::draw_whole_screen(const vask::texture_ref& sprite, std::uint32_t colour)
{
    vask::igui::add_sprite(m_ui->gui(), sprite.m_texture, sprite.m_uv, whole_screen(), colour);
}

void game_screen::draw_hud()
{
    vask::igui::context& gui = m_ui->gui();
    m_arena->draw_hud(*m_ui, m_layout, m_ui->text_font2(), m_camera_matrices);

    const vask::font_desc& font = m_ui->hud_font();
    draw_sprite(m_level_icon, {448, 12, 64, 54}, 0xFFFFFFFF);
    text(gui, font, vask::screen_layout::scale_xywh(m_layout, 528, 12, 200, 80),
         hud_level_text(m_machine.player().m_current_level), 0xFFFFFFFF);

    const hud_lives lives = hud_lives_of(m_machine.play().m_lives);
    // Hearts are 64 units wide but only 50 apart, so neighbours overlap by 14: they start at 32,
    // 82, 132 and so on.
    for (std::int32_t i = 0; i < lives.m_hearts; ++i)
        draw_sprite(m_heart, {32 + 50 * i, 12, 64, 64}, 0xFFFFFFFF);
    if (!lives.m_number.empty())
        text(gui, font, vask::screen_layout::scale_xywh(m_layout, 90, 12, 200, 80), lives.m_number, 0xFFFFFFFF);

    const std::wstring score = hud_score_text(m_machine.play().m_score);
    // The text is measured first so that it can end 20 units short of the layout's right edge; a
    // width of 100 starts at 1024 - 100 - 20 = 904.
    const std::int32_t w = font.text_width(score.c_str(), score.size());
    text(gui, font, vask::screen_layout::scale_xywh(m_layout, 1024 - w - 20, 12, w, font.line_height()), score,
         0xFFFFFFFF);

    // Comes last so that the black also covers the HUD. The shift binds before the or, which puts
    // the fade's alpha in the top byte above a white tint; once the fade is over the sprite is
    // skipped.
    const vask::fade_timer& fade = m_machine.fade();
    if (!fade.faded_in())
        draw_whole_screen(m_black, fade_alpha(fade.level()) << 24 | 0xFFFFFF);
}

void game_screen::run_gui()
{
    vask::igui::context& gui = m_ui->gui();
    // The callback can run while m_drawing is unset, which is why the dialogs test it before they
    // add plain sprites. The pause overlay is added afterwards and so lies over the dialogs.
    vask::igui::run(gui, m_gui_events, [this](vask::igui::context& c) { this->gui(c); });
    if (m_machine.paused_by_user())
        draw_pause_overlay(gui);
}

void game_screen::update_sounds() { m_sounds.update(); }

void game_screen::request_statistics_sound() { m_sounds.request(k_slot_level_end, m_snd_stats_item); }

void game_screen::reset_panel(vask::time_stamp elapsed) { m_panel->reset(elapsed); }
void game_screen::update_panel(vask::time_stamp elapsed) { m_panel->update(elapsed); }
void game_screen::show_achievement(std::int32_t index, vask::time_stamp elapsed) { m_panel->show(index, elapsed); }
bool game_screen::panel_done() const { return m_panel->done(); }
std::int32_t game_screen::panel_current() const { return m_panel->current(); }

// The menu dialog is handled first and in any state. When the achievement dialog reports that it
// is finished, only the state changes; the statistics page first runs at the next call, as its
// test has already been passed.
void game_screen::gui(vask::igui::context& gui)
{
    if (m_machine.menu_dialog_visible())
        menu_dialog(gui);
    if (m_machine.state() == k_statistics)
        statistics_page(gui);
    else if (m_machine.state() == k_achievements && !achievement_dialog(gui))
        m_machine.set_state(k_statistics);
}

void game_screen::menu_dialog(vask::igui::context& gui)
{
    const std::wstring& title = vask::string_table::get(L"return_to_menu1");
    const std::wstring& body = vask::string_table::get(L"return_to_menu3");
    if (gui.m_drawing) {
        draw_whole_screen(m_black, k_half_black);
        draw_sprite(m_popup, k_popup_rect, 0xFFFFFFFF);
    }
    const vask::pixel_rect t = vask::screen_layout::scale_xywh(m_layout, 504, 228, 0, 0);
    vask::igui::draw_centered_text(gui, title, {t.m_x, t.m_y}, m_ui->title_font(), k_banner_colour);
    vask::igui::draw_wrapped_text(gui, body.c_str(), body.size(),
                                  vask::screen_layout::scale_xywh(m_layout, 252, 298, 476, 200),
                                  vask::igui::make_text_scale(gui, m_ui->text_font()), m_ui->text_font());
    // The else matters: No is not evaluated in a call where Yes was pressed, so one call gives the
    // machine at most one answer.
    if (vask::igui::button(gui, k_yes_id, vask::screen_layout::scale_rect(m_layout, k_yes_rect), m_yes,
                           m_yes_pressed, m_yes, 0xFFFFFFFF))
        m_machine.answer_menu_dialog(true);
    else if (vask::igui::button(gui, k_no_id, vask::screen_layout::scale_rect(m_layout, k_no_rect), m_no,
                                m_no_pressed, m_no, 0xFFFFFFFF))
        m_machine.answer_menu_dialog(false);
}

void game_screen::statistics_page(vask::igui::context& gui)
{
    const vask::font_desc& font = m_ui->title_font();
    if (gui.m_drawing) {
        draw_sprite(m_popup, k_popup_rect, 0xFFFFFFFF);
        draw_sprite(m_ui->white(), {262, 292, 478, 3}, 0xFFFFFFFF);
    }
    const vask::pixel_rect t = vask::screen_layout::scale_xywh(m_layout, 477, 216, 0, 0);
    vask::igui::draw_centered_shadow_text_scaled(gui, vask::string_table::get(L"stats_title"), {t.m_x, t.m_y}, font,
                                                 k_banner_colour, k_shadow, 1.4f);

    // The tick comes before statistics() is read, so the rows are built for the page's present
    // time.
    m_machine.statistics_tick();
    const vask::text_scale scale = vask::igui::make_text_scale(gui, font);
    for (const statistics_row& row : statistics_rows(m_machine.statistics())) {
        if (!row.m_visible)
            continue;
        const std::int32_t w = font.scaled_text_width_f(row.m_text.c_str(), scale, row.m_text.size(), 0.55f);
        // Row positions are relative to the panel, whose corner is at (202, 198). Labels at 60
        // land on 262 and values at 538 on 740, the two ends of the line drawn under the title.
        // The rectangle then takes the measured width, and a value moves left by that width so
        // that its text ends at its point.
        vask::pixel_rect r = vask::screen_layout::scale_xywh(m_layout, row.m_x + 202, row.m_y + 198,
                                                             static_cast<std::int32_t>(w * 1.5f), font.line_height());
        r.m_width = w;
        if (row.m_right_aligned)
            r.m_x -= w;
        vask::igui::draw_shadow_text_scaled(gui, k_shadow, row.m_right_aligned ? k_white : k_label_colour, r,
                                            row.m_text.c_str(), row.m_text.size(), font, 0.55f);
    }

    if (vask::igui::button(gui, k_statistics_ok_id, vask::screen_layout::scale_rect(m_layout, k_statistics_ok_rect),
                           m_ok, m_ok_pressed, m_ok, 0xFFFFFFFF))
        m_machine.statistics_ok();
}

// Returns false only when the machine's achievement_ok does, which tells gui to go on to the
// statistics page. Until the panel is done, a greyed sprite takes the button's place, so a click
// there has no effect.
bool game_screen::achievement_dialog(vask::igui::context& gui)
{
    m_machine.achievement_dialog_tick();
    if (gui.m_drawing)
        draw_whole_screen(m_ach_background, 0xFFFFFFFF);
    m_panel->draw(m_machine.player().m_achievements);
    const vask::pixel_rect ok = vask::screen_layout::scale_rect(m_layout, k_achievement_ok_rect);
    if (!m_panel->done()) {
        if (gui.m_drawing)
            vask::igui::add_sprite(gui, m_ok.m_texture, m_ok.m_uv, ok, k_greyed);
    } else if (vask::igui::button(gui, k_achievement_ok_id, ok, m_ok, m_ok_pressed, m_ok, 0xFFFFFFFF)) {
        return m_machine.achievement_ok();
    }
    return true;
}

void game_screen::draw_pause_overlay(vask::igui::context& gui)
{
    // The overlay has nothing to press, so it has work to do only while drawing.
    if (!gui.m_drawing)
        return;
    draw_whole_screen(m_black, k_half_black);
    const std::wstring& s = vask::string_table::get(L"press_unpause");
    vask::igui::draw_shadow_text(gui, k_shadow, k_banner_colour,
                                 vask::screen_layout::scale_xywh(m_layout, 100, 500, 1024, 50), s.c_str(), s.size(),
                                 m_ui->title_font());
}

// The order sets what covers what: surroundings, arena, effects, then the GUI and last the cursor.
// The GUI's render and the cursor share one quad batch, so both have to stay between its begin and
// end, and all drawing lies between begin_scene and end_scene as Direct3D 9 requires.
void game_screen::draw()
{
    d3d9::device* device = m_device->device();
    device->begin_scene();
    m_arena->draw_surroundings(m_camera_matrices);
    m_arena->draw(m_camera_matrices);
    m_effects->draw(m_camera_matrices, 0);
    vask::quad_batch& quads = m_ui->quads();
    quads.begin();
    vask::igui::render(m_ui->gui(), false);
    const std::int32_t state = m_machine.state();
    if (m_machine.clock().paused() || m_machine.menu_dialog_open() || state == k_statistics ||
        state == k_achievements) {
        const vask::igui::context& gui = m_ui->gui();
        // The cursor scales with the screen: at 1280 x 960 it is 32 * 1280 / 1024 = 40 pixels
        // wide. Multiplying first matters in integer arithmetic, since 1280 / 1024 alone would be
        // cut to 1.
        quads.add_quad({gui.m_mouse_x, gui.m_mouse_y, 32 * m_layout.m_real_w / 1024, 32 * m_layout.m_real_h / 768},
                       m_ui->cursor(), 0xFFFFFFFF);
    }
    quads.end();
    device->end_scene();
}
