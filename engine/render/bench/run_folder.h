#pragma once

// The game's file system and resource manager over a build's run folder, set up as
// the program sets them up, for the benches and the tests that use the game's own
// data.

#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/dx9_device.h"
#include "engine/render/effect_loader.h"
#include "engine/render/resource_manager.h"

#include <memory>
#include <string>

namespace vask {
class sound_device;
}

namespace bench {

// Starts the file system under the name and mounts the folder's "data" and
// "config" as the game mounts its loose folders; false when any of it fails.
inline bool mount_run_folder(const std::string& run_folder, const char* name)
{
    if (!vask::vfs::init(name) || !vask::vfs::mount(run_folder + "/data", "/data") ||
        !vask::vfs::mount(run_folder + "/config", "/config"))
        return false;
    vask::vfs::register_opener();
    return true;
}

// The resource manager over the mounted folder as the game sets it up; the effects
// come from the folder's "shader". Sounds load only with a sound device.
inline std::unique_ptr<vask::resource_manager> make_run_folder_resource_manager(vask::dx9_device& device,
                                                                                const std::string& run_folder,
                                                                                vask::sound_device* sound = nullptr)
{
    vask::resource_paths paths;
    paths.m_mesh_folder = L"data/mesh/";
    paths.m_texture_folder = L"data/texture/";
    paths.m_cube_texture_folder = L"data/cube_texture/";
    paths.m_shader_folder = vask::widen(run_folder) + L"/shader/";
    paths.m_sound_folder = L"data/sound/";
    paths.m_music_folder = L"data/sound/music/";
    paths.m_skin_mesh_folder = L"data/skin_mesh/";
    paths.m_skin_palette_size = 0;  // as the game sets it: skinning by blend weights
    auto resources = std::make_unique<vask::resource_manager>(device, sound, L"", paths);
    dynamic_cast<vask::effect_loader&>(*resources->m_effect_loader)
        .add_define("SKIN_MATRIX_ARRAY_SIZE", std::to_string(vask::k_skin_matrix_array_size));
    return resources;
}

}  // namespace bench
