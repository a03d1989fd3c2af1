/*
 * Creates a loader for each kind of file-backed resource, puts a cache over it, and tears both
 * down in a set order. The first constructor lets loaders_for build a set and delegates to the
 * second, which moves the set into members and has cache_over wrap them. A missing loader carries
 * through as a missing cache, so users must expect a null one. Caches are built on references to
 * the loaders, hence loaders come first on the way up and last on the way down.
 */
#include "engine/render/resource_manager.h"

#include <utility>

#include "engine/audio/sound_loaders.h"
#include "engine/render/effect_loader.h"
#include "engine/render/mesh_loader.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/texture_loader.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/mesh.h"

namespace vask {

namespace {

// The caller names Cache, the rest is deduced. args go before the loader in the cache's
// constructor, and a null loader yields a null cache instead of being dereferenced.
template <class Cache, class Loader, class... Args>
std::unique_ptr<Cache> cache_over(const std::unique_ptr<Loader>& loader, Args&... args)
{
    return loader ? std::make_unique<Cache>(args..., *loader) : nullptr;
}

}  // namespace

// Paths are joined by plain concatenation, so the separator must already be in one of the parts:
// data/ and mesh/ give data/mesh/. Being static, it can run before the delegating constructor has
// an object.
resource_manager::loader_set resource_manager::loaders_for(dx9_device& device, sound_device* sound_device,
                                                          const std::wstring& base_path, const resource_paths& paths)
{
    loader_set loaders;
    loaders.m_effect = std::make_unique<effect_loader>(device, base_path + paths.m_shader_folder, L".fx");
    loaders.m_mesh = std::make_unique<mesh_loader>(device, base_path + paths.m_mesh_folder);
    loaders.m_texture = std::make_unique<texture_loader>(device, base_path + paths.m_texture_folder, L".tga:.png:.dds");
    loaders.m_cube_texture =
        std::make_unique<cube_texture_loader>(device, base_path + paths.m_cube_texture_folder, L".dds");
    loaders.m_skin_mesh =
        std::make_unique<skin_mesh_loader>(device, base_path + paths.m_skin_mesh_folder, paths.m_skin_palette_size);
    if (sound_device) {
        loaders.m_static_sound = std::make_unique<static_sound_loader>(sound_device, base_path + paths.m_sound_folder, L"");
        loaders.m_streaming_sound =
            std::make_unique<streaming_sound_loader>(sound_device, base_path + paths.m_music_folder, L".ogg");
    }
    return loaders;
}

resource_manager::resource_manager(dx9_device& device, sound_device* sound_device, const std::wstring& base_path,
                                   const resource_paths& paths)
    : resource_manager(device, sound_device, base_path, loaders_for(device, sound_device, base_path, paths))
{
}

resource_manager::resource_manager(dx9_device& device, sound_device* sound_device, std::wstring base_path,
                                   loader_set loaders)
    : m_device(&device),
      m_sound_device(sound_device),
      m_base_path(std::move(base_path)),
      m_effect_loader(std::move(loaders.m_effect)),
      m_mesh_loader(std::move(loaders.m_mesh)),
      m_texture_loader(std::move(loaders.m_texture)),
      m_cube_texture_loader(std::move(loaders.m_cube_texture)),
      m_static_sound_loader(std::move(loaders.m_static_sound)),
      m_streaming_sound_loader(std::move(loaders.m_streaming_sound)),
      m_skin_mesh_loader(std::move(loaders.m_skin_mesh))
{
    // The members are read here, not the loaders parameter: its pointers were moved out above and
    // are null by now.
    m_effect_cache = cache_over<effect_cache<d3dx::effect>>(m_effect_loader, device);
    m_texture_cache = cache_over<texture_cache<d3d9::texture>>(m_texture_loader, device);
    m_cube_texture_cache = cache_over<texture_cache<d3d9::cube_texture>>(m_cube_texture_loader, device);
    m_mesh_cache = cache_over<releasing_cache<d3dx::mesh>>(m_mesh_loader);
    m_skin_mesh_cache = cache_over<releasing_cache<skin_model>>(m_skin_mesh_loader);
    m_static_sound_cache = cache_over<deleting_cache<static_sound>>(m_static_sound_loader);
    m_streaming_sound_cache = cache_over<deleting_cache<streaming_sound>>(m_streaming_sound_loader);
}

// Spelled out because the implicit order would be the reverse of the declarations, starting with
// the skinned meshes rather than the streaming sounds. reset on a null pointer does nothing, so
// absent kinds need no test.
resource_manager::~resource_manager()
{
    m_streaming_sound_cache.reset();
    m_static_sound_cache.reset();
    m_effect_cache.reset();
    m_texture_cache.reset();
    m_cube_texture_cache.reset();
    m_mesh_cache.reset();
    m_skin_mesh_cache.reset();
    m_streaming_sound_loader.reset();
    m_static_sound_loader.reset();
    m_effect_loader.reset();
    m_mesh_loader.reset();
    m_cube_texture_loader.reset();
    m_texture_loader.reset();
    m_skin_mesh_loader.reset();
}

}  // namespace vask
