/*
 * Shows a level as a moving backdrop: the constructor builds an arena and a camera path, and the
 * frame calls then sample the path and draw the arena's surroundings. restart() sets the time
 * origin that update() subtracts, so it comes before the first update(). update() returns the
 * camera through its out parameter and stores the character's pose; the caller hands that camera
 * back to draw(). Fade level and music volume are tied together through set_music_volume().
 */
#include "game/menu/menu_scene.h"

#include "engine/audio/sound_device.h"
#include "engine/audio/streaming_sound.h"
#include "engine/core/props_parser.h"
#include "engine/render/dx9_device.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "game/world/arena.h"
#include "game/world/arena_desc.h"
#include "game/world/level_scene.h"
#include "game/world/surrounding.h"
#include "game/world/world_drawing.h"
#include "platform/d3dx/effect.h"

#include <stdexcept>

namespace {

// An unreadable file becomes null instead of an exception, so the constructor passes the decision
// on to read_camera_path().
std::unique_ptr<vask::props::composite> load_camera_file(const std::wstring& path)
{
    try {
        return vask::props::load_stream(path);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void draw_surrounding(surrounding& s, const vask::camera_matrices& camera)
{
    vask::material::apply(s.m_material);
    if (!s.m_material || !s.m_material->m_effect || !s.m_material->m_effect->m_object)
        return;
    d3dx::effect& e = *s.m_material->m_effect->m_object;
    // The matrices are set before the pass scope opens: a D3DX effect parameter changed inside an
    // active pass needs CommitChanges to reach the device.
    e.set_matrix("matrix_view", camera.m_view);
    e.set_matrix("matrix_projection", camera.m_projection);
    for (vask::effect_pass_scope passes(*s.m_material->m_effect); passes.more(); passes.next())
        s.draw(*s.m_material->m_effect, camera);
}

}  // namespace

menu_scene::menu_scene(world_services& services, const std::wstring& level_file, const std::wstring& camera_file,
                       const std::wstring& camera_entry, vask::sound_slot_map& sounds, music_entry* music)
    : m_services(&services), m_music(music)
{
    // The description is a local, needed just while the arena is being built from it.
    arena_desc desc;
    if (!load_arena_desc_file(desc, level_file))
        throw std::runtime_error("Failed to read arena");
    // No brick types: the menu shows the level's walls, surroundings and effects.
    const brick_type_map no_bricks;
    m_arena = std::make_unique<arena>(services, 0, &sounds, nullptr);
    build_level_scene({&services, &desc, &sounds}, no_bricks, *m_arena);
    const std::unique_ptr<vask::props::composite> cameras = load_camera_file(camera_file);
    m_path = read_camera_path(cameras.get(), camera_entry);
}

menu_scene::~menu_scene()
{
    if (m_music && m_music->m_object)
        m_music->m_object->stop();
}

void menu_scene::set_music_volume() const
{
    if (m_music && m_music->m_object)
        m_music->m_object->set_volume(vask::volume_to_attenuation(m_fade.level()));
}

void menu_scene::restart(vask::time_stamp now)
{
    // The arena's clock starts at 0, while the flight and the fade count from now. A fade
    // direction of false means fading in.
    m_start = now;
    m_arena->start(0);
    m_fade.set_direction(false, now);
    if (m_music && m_music->m_object) {
        m_music->m_object->set_loop(true);
        m_music->m_object->play();
        // After play: before it there is no buffer to take the volume, and play
        // starts at full volume, which would sound a frame before the fade-in.
        set_music_volume();
    }
}

void menu_scene::update(vask::time_stamp now, vask::camera_matrices& out)
{
    m_fade.update(now);
    set_music_volume();

    // 4:3 stands in when there is no device or the viewport height is zero, which would otherwise
    // divide by zero. A 1600 x 900 viewport gives about 1.78.
    float aspect = 4.0f / 3.0f;
    if (vask::dx9_device* device = m_services->device()) {
        const d3d9::viewport& v = device->viewport();
        if (v.m_height != 0)
            aspect = static_cast<float>(v.m_width) / static_cast<float>(v.m_height);
    }
    vask::look_at_camera camera(m_path.m_near, m_path.m_far, aspect, m_path.m_fov);
    // One time drives both the camera and the character, so a restart rewinds them together.
    const double t = vask::seconds_between(m_start, now);
    const camera_pose pose = sample_camera_path(m_path, t);
    camera.set_eye(pose.m_eye);
    camera.set_target(pose.m_target);
    camera.set_roll(pose.m_roll);
    out = camera.get_matrices();

    // draw() uses this stored pose, so a character set after an update needs another update()
    // before its pose matches the model.
    if (m_model)
        m_services->sample_pose(m_model, static_cast<float>(t), m_pose);
}

void menu_scene::draw(const vask::camera_matrices& camera) const
{
    // Opaque surroundings go first because transparent ones blend with what is already in the
    // target. Within each group the arena's own order is kept.
    for (const auto& s : m_arena->m_surroundings) {
        if (!s->m_desc.m_transparent)
            draw_surrounding(*s, camera);
    }
    for (const auto& s : m_arena->m_surroundings) {
        if (s->m_desc.m_transparent)
            draw_surrounding(*s, camera);
    }
    if (m_model)
        draw_skinned(camera, m_services->device(), m_world, m_material, m_pose, m_model, m_texture);
}

// The scene keeps plain pointers and frees none of them, so they must outlive its use of them. A
// null model turns the character off in both update() and draw().
void menu_scene::set_character(const d3dx::matrix& world, skin_entry* model, vask::material* material,
                               texture_entry* texture)
{
    m_world = world;
    m_model = model;
    m_material = material;
    m_texture = texture;
}
