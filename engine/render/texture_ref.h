#pragma once

// What every 2-D draw takes: a texture of the texture cache and the rectangle of it
// to show, in UV space, made for a whole texture or for a named image of an atlas.

#include <cstdint>
#include <string>

#include "engine/core/resource_cache.h"

namespace d3d9 {
class texture;
}  // namespace d3d9

namespace vask {

class atlas;

using texture_entry = resource_entry<d3d9::texture>;
using texture_cache_base = resource_cache<d3d9::texture>;

// Left, top, right, bottom in the texture's UV space.
struct uv_rect {
    float m_u0 = 0.0f;
    float m_v0 = 0.0f;
    float m_u1 = 1.0f;
    float m_v1 = 1.0f;

    friend bool operator==(const uv_rect&, const uv_rect&) = default;
};

// A small value, copied freely. The entry lives as long as the resource manager; its
// texture may be null while the device is lost.
struct texture_ref {
    texture_entry* m_texture = nullptr;
    uv_rect m_uv;
};

// The cache's entry for the name (parameter 0) with the whole texture.
texture_ref make_texture_ref(texture_cache_base& textures, const std::wstring& name);

// The atlas image of that name on its texture; a name no entry matches gives the
// whole texture of that name (the cache decides what a missing one is).
texture_ref make_atlas_texture_ref(texture_cache_base& textures, const std::wstring& name, const atlas& images);

struct pixel_size {
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;

    friend bool operator==(const pixel_size&, const pixel_size&) = default;
};

// The UV rectangle's extent in texels of the texture's level 0, truncated; 0 x 0
// while the entry has no texture (a lost device) or its level cannot be read.
pixel_size texture_ref_pixel_size(const texture_entry* texture, const uv_rect& uv);

}  // namespace vask
