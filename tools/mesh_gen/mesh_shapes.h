#pragma once

// Triangle meshes built from a few shapes, in the game's left-handed coordinates (y
// up, front faces clockwise seen from outside), with a normal and a texture
// coordinate per vertex and a bone per vertex for skinned models.

#include <cstdint>
#include <vector>

namespace mesh_gen {

struct vec3 {
    float x = 0, y = 0, z = 0;
};

vec3 operator+(vec3 a, vec3 b);
vec3 operator-(vec3 a, vec3 b);
vec3 operator*(vec3 a, float s);
float dot(vec3 a, vec3 b);
vec3 cross(vec3 a, vec3 b);
vec3 normalize(vec3 v);

struct vertex {
    vec3 m_position;
    vec3 m_normal;
    float m_u = 0, m_v = 0;
    std::uint32_t m_bone = 0;
};

struct mesh {
    std::vector<vertex> m_vertices;
    std::vector<std::uint32_t> m_indices;  // three per face

    std::size_t face_count() const { return m_indices.size() / 3; }
    // Adds a face, turned so that it is clockwise around its corners' mean normal;
    // a face without area is dropped.
    void add_face(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Adds another mesh's faces and vertices, its vertices given the bone.
    void append(const mesh& other, std::uint32_t bone);
};

// Shapes, centred on the origin unless said otherwise.
// A box of the given full size whose edges and corners are rounded by the bevel radius.
mesh bevelled_box(vec3 size, float bevel);
// A surface of revolution about y from a profile of (radius, height) points, bottom
// up; a corner sharper than 40 degrees in the profile keeps hard normals.
struct profile_point {
    float m_radius, m_height;
};
mesh lathe(const std::vector<profile_point>& profile, int slices);
mesh sphere(float radius, int slices, int stacks);
// A cylinder with hemispherical ends along the x axis, length end to end.
mesh capsule(float radius, float length, int slices);
// A prism of the outline (x, z points in order, star-shaped about its centroid) from
// y0 to y1, with flat caps.
mesh extrusion(const std::vector<std::pair<float, float>>& outline, float y0, float y1);
// A flat rectangle in the xz plane facing up, width along x, depth along z, its
// texture tiled the given number of times.
mesh plane(float width, float depth, float tiles = 1.0f);

// Transforms: scale, rotations about the axes (radians, left-handed: positive turns x
// towards -z about y), translation. Normals follow.
mesh scaled(mesh m, vec3 s);
mesh rotated_x(mesh m, float angle);
mesh rotated_y(mesh m, float angle);
mesh rotated_z(mesh m, float angle);
mesh translated(mesh m, vec3 t);

}  // namespace mesh_gen
