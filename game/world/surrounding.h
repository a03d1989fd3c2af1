#pragma once

// The level's decorative and shadow objects. A shadow is shared with the bricks
// under it and fades as they are destroyed.

#include "engine/core/collision_2d.h"
#include "game/world/world_services.h"

#include <memory>

namespace d3dx {
class effect;
}
namespace vask {
struct camera_matrices;
}

struct shadow_record {
    vask::oriented_box m_box;
    int m_bricks_linked = 0;
    int m_bricks_alive = 0;
};

struct surrounding_desc {
    enum render_class : int {
        k_plain = 4,
        k_overlay = 8,
        k_shadow = 16,
    };
    int m_render_class = k_plain;
    bool m_transparent = false;  // drawn in the depth-sorted pass
    d3dx::matrix m_world = d3dx::matrix_identity();
    mesh_entry* m_mesh = nullptr;
    texture_entry* m_texture = nullptr;
};

class surrounding {
public:
    surrounding(vask::material* material, const surrounding_desc& desc, vask::dx9_device* device);
    virtual ~surrounding() = default;

    // The shadow box under a shadow's world matrix: centre (M41, M43), the axes the
    // first and third rows in the plane, half extents half their lengths (the shadow
    // plane is one unit wide).
    vask::oriented_box shadow_box() const;
    // bricks alive / bricks linked with a shadow record, else 1; 0 draws nothing.
    float alpha() const;
    // Subset 0 of the mesh with its alpha, matrix and texture on the effect, inside
    // the caller's pass with the material already applied; nothing once every brick
    // under a shadow is gone, or without a mesh.
    virtual void draw(vask::resource_entry<d3dx::effect>& effect, const vask::camera_matrices& camera);

    std::shared_ptr<shadow_record> m_shadow;
    surrounding_desc m_desc;
    vask::material* m_material;
    vask::dx9_device* m_device;
};
