#pragma once

// The owner of every file-backed resource: one loader and one cache per kind. Game
// and GUI code ask a cache by name and parameter and keep the entry it returns.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/render/device_resource_caches.h"

namespace d3d9 {
class texture;
class cube_texture;
}  // namespace d3d9

namespace d3dx {
class effect;
class mesh;
}  // namespace d3dx

namespace vask {

class dx9_device;
class sound_device;
class static_sound;
class streaming_sound;
class skin_model;

// The folders of the kinds, each put behind the manager's base path.
struct resource_paths {
    std::wstring m_mesh_folder;
    std::wstring m_texture_folder;
    std::wstring m_cube_texture_folder;
    std::wstring m_shader_folder;
    std::wstring m_sound_folder;
    std::wstring m_music_folder;
    std::wstring m_skin_mesh_folder;
    // Palette matrices of indexed skinning on devices without mixed vertex processing.
    std::int32_t m_skin_palette_size = 32;
};

class resource_manager {
public:
    // The loaders, one per kind; a null one leaves its kind without a cache.
    struct loader_set {
        std::unique_ptr<resource_loader<d3dx::effect>> m_effect;
        std::unique_ptr<resource_loader<d3dx::mesh>> m_mesh;
        std::unique_ptr<resource_loader<d3d9::texture>> m_texture;
        std::unique_ptr<resource_loader<d3d9::cube_texture>> m_cube_texture;
        std::unique_ptr<resource_loader<static_sound>> m_static_sound;
        std::unique_ptr<resource_loader<streaming_sound>> m_streaming_sound;
        std::unique_ptr<resource_loader<skin_model>> m_skin_mesh;
    };

    // The loaders of the kinds over base_path + their folders, in the order effect,
    // mesh, texture, cube texture, static sound, streaming sound. Without a sound
    // device (no sound driver) the two sound kinds have no loader.
    static loader_set loaders_for(dx9_device& device, sound_device* sound_device, const std::wstring& base_path,
                                  const resource_paths& paths);

    // Builds the loaders of the kinds, then the caches over them.
    resource_manager(dx9_device& device, sound_device* sound_device, const std::wstring& base_path,
                     const resource_paths& paths);
    // Builds the caches over the given loaders (a test's own).
    resource_manager(dx9_device& device, sound_device* sound_device, std::wstring base_path, loader_set loaders);
    // Streaming sounds (stopped, their threads ended, then freed), static sounds,
    // effects, textures, cube textures, meshes and skinned meshes go in this order,
    // then the loaders. Entry pointers dangle after.
    ~resource_manager();
    resource_manager(const resource_manager&) = delete;
    resource_manager& operator=(const resource_manager&) = delete;

    dx9_device* m_device;
    sound_device* m_sound_device;
    std::wstring m_base_path;

    std::unique_ptr<resource_loader<d3dx::effect>> m_effect_loader;
    std::unique_ptr<resource_loader<d3dx::mesh>> m_mesh_loader;
    std::unique_ptr<resource_loader<d3d9::texture>> m_texture_loader;
    std::unique_ptr<resource_loader<d3d9::cube_texture>> m_cube_texture_loader;
    std::unique_ptr<resource_loader<static_sound>> m_static_sound_loader;
    std::unique_ptr<resource_loader<streaming_sound>> m_streaming_sound_loader;
    std::unique_ptr<resource_loader<skin_model>> m_skin_mesh_loader;

    std::unique_ptr<effect_cache<d3dx::effect>> m_effect_cache;
    std::unique_ptr<texture_cache<d3d9::texture>> m_texture_cache;
    std::unique_ptr<texture_cache<d3d9::cube_texture>> m_cube_texture_cache;
    std::unique_ptr<releasing_cache<d3dx::mesh>> m_mesh_cache;
    std::unique_ptr<deleting_cache<static_sound>> m_static_sound_cache;
    std::unique_ptr<deleting_cache<streaming_sound>> m_streaming_sound_cache;
    // Each model is released once when the cache goes: the loader's reference.
    std::unique_ptr<releasing_cache<skin_model>> m_skin_mesh_cache;
};

}  // namespace vask
