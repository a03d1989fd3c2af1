/*
 * Makes texture references for 2-D drawing and measures the texels a UV rectangle covers. An atlas
 * hit asks the cache for the entry's texture, a miss for the image name itself; sizes come from
 * the texture's level 0.
 */
#include "engine/render/texture_ref.h"

#include <cmath>

#include "engine/render/com_ptr.h"
#include "engine/render/texture_atlas.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

namespace {

// trunc(|extent| x size), kept inside int32 for rectangles a caller made up.
std::int32_t texels(float extent, std::uint32_t size)
{
    const double value = std::fabs(static_cast<double>(extent)) * size;
    // Written as a negation so that NaN lands here too and gives 0, while a huge or infinite value
    // gives the int32 maximum.
    if (!(value < 2147483647.0))
        return value > 0.0 ? 2147483647 : 0;
    return static_cast<std::int32_t>(value);
}

}  // namespace

texture_ref make_texture_ref(texture_cache_base& textures, const std::wstring& name)
{
    return texture_ref{textures.get(name, 0), uv_rect{}};
}

texture_ref make_atlas_texture_ref(texture_cache_base& textures, const std::wstring& name, const atlas& images)
{
    const atlas_entry* entry = images.find(name);
    if (!entry)
        return make_texture_ref(textures, name);
    // The atlas keeps sizes but uv_rect wants edges: x 0.25 with width 0.5 gives m_u1 0.75.
    return texture_ref{textures.get(entry->m_texture, 0),
                       uv_rect{entry->m_x, entry->m_y, entry->m_x + entry->m_width, entry->m_y + entry->m_height}};
}

pixel_size texture_ref_pixel_size(const texture_entry* texture, const uv_rect& uv)
{
    if (!texture || !texture->m_object)
        return {};
    com_ptr<d3d9::surface> level;
    if (d3d9::failed(texture->m_object->get_surface_level(0, level.put())) || !level)
        return {};
    d3d9::surface_desc desc;
    if (d3d9::failed(level->get_desc(desc)))
        return {};
    return pixel_size{texels(uv.m_u1 - uv.m_u0, desc.m_width), texels(uv.m_v1 - uv.m_v0, desc.m_height)};
}

}  // namespace vask
