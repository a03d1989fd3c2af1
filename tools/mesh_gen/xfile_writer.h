#pragma once

// Writes meshes as text ".x" files in the subset the game's readers take.

#include <string>
#include <vector>

#include "tools/mesh_gen/mesh_shapes.h"

namespace mesh_gen {

struct surface {
    // The texture by the name the texture cache knows it (no folder, no extension).
    std::string m_texture;
    float m_r = 1, m_g = 1, m_b = 1, m_a = 1;
    float m_power = 16;
    float m_specular = 0.3f;
};

// One bone of a skeleton; parents come before their children.
struct bone {
    std::string m_name;
    int m_parent = -1;
    vec3 m_offset;  // from the parent in the bind pose
};

// A key of one bone: rotation as the quaternion (x, y, z, w) the game applies.
struct bone_key {
    float m_time = 0;  // seconds
    vec3 m_translation;
    float m_qx = 0, m_qy = 0, m_qz = 0, m_qw = 1;
    vec3 m_scale{1, 1, 1};
};

struct skeleton {
    std::vector<bone> m_bones;
    // One track per bone, in bone order, each with one key or more.
    std::vector<std::vector<bone_key>> m_tracks;
};

// Key times are written in ticks of this many a second.
constexpr int k_ticks_per_second = 32;

// A static mesh. The file holds right-handed coordinates, as the mesh loader mirrors
// them in z into the game's, so positions and normals are mirrored here and each
// face's winding kept by swapping two corners.
std::string static_x(const mesh& m, const surface& s);

// A skinned mesh in the bones' frames (every vertex wholly on its bone), all faces in
// material 0, with one animation set "anim" holding a track for every bone.
std::string skinned_x(const mesh& m, const surface& s, const skeleton& k);

}  // namespace mesh_gen
