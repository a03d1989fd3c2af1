#pragma once

// A level of the game seen by a camera flying along a closed path, behind the
// menu's pages: the arena of a level file (walls, surroundings and level effects;
// no bricks), the camera path of an entry of the camera file, optional music that
// fades in at every restart and an optional animated character.

#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/menu/camera_path.h"
#include "game/world/world_services.h"

#include <memory>
#include <string>

class arena;
namespace vask {
class sound_slot_map;
class streaming_sound;
}  // namespace vask

class menu_scene {
public:
    using music_entry = vask::resource_entry<vask::streaming_sound>;

    static constexpr float k_fade_seconds = 0.5f;

    // Throws std::runtime_error "Failed to read arena" when the level file does not
    // read, "Bad menu_camera" when the camera entry is unusable, and the arena's own
    // errors. Music may be null.
    menu_scene(world_services& services, const std::wstring& level_file, const std::wstring& camera_file,
               const std::wstring& camera_entry, vask::sound_slot_map& sounds, music_entry* music);
    // Stops the music first.
    ~menu_scene();
    menu_scene(const menu_scene&) = delete;
    menu_scene& operator=(const menu_scene&) = delete;

    // Rewinds the flight and the arena's clocks, fades in and plays the music.
    void restart(vask::time_stamp now);
    // The music at the fade's level, the camera at its point of the flight with the
    // viewport's aspect, and the character's pose.
    void update(vask::time_stamp now, vask::camera_matrices& out);
    // The arena's surroundings, then the character.
    void draw(const vask::camera_matrices& camera) const;

    // Animated from the last restart; the model's absence draws nothing.
    void set_character(const d3dx::matrix& world, skin_entry* model, vask::material* material,
                       texture_entry* texture);

    const arena& scene_arena() const { return *m_arena; }
    const camera_path& path() const { return m_path; }
    const vask::fade_timer& fade() const { return m_fade; }
    skin_entry* character() const { return m_model; }

private:
    void set_music_volume() const;

    world_services* m_services;
    vask::fade_timer m_fade{k_fade_seconds, k_fade_seconds};
    d3dx::matrix m_world = d3dx::matrix_identity();
    skin_entry* m_model = nullptr;
    bone_pose m_pose;
    vask::material* m_material = nullptr;
    texture_entry* m_texture = nullptr;
    std::unique_ptr<arena> m_arena;
    camera_path m_path;
    vask::time_stamp m_start = 0;
    music_entry* m_music;
};
