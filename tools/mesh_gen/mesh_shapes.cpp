/*
 * Builds triangle meshes from a few parametric shapes and moves them about. Surfaces are laid out
 * by grid, apart from an extrusion's caps; sphere and capsule only compute a profile and leave the
 * rest to lathe. Winding is settled in add_face, which turns each face by its corners' normals, so
 * vertices must be stored with their normals before a face uses them. The transforms take a mesh
 * by value, change its vertices and keep its indices.
 */
#include "tools/mesh_gen/mesh_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mesh_gen {

vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator*(vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

vec3 normalize(vec3 v)
{
    const float len = std::sqrt(dot(v, v));
    return len > 0 ? v * (1.0f / len) : v;
}

void mesh::add_face(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const vec3 pa = m_vertices[a].m_position, pb = m_vertices[b].m_position, pc = m_vertices[c].m_position;
    const vec3 n = cross(pb - pa, pc - pa);
    // The length of n is twice the face's area, so areas below about 5e-8 are dropped. Grids rely
    // on this where a row shrinks to a point, as at a sphere's pole.
    if (dot(n, n) < 1e-14f)
        return;
    // In left-handed coordinates a clockwise face's cross product points to the viewer.
    const vec3 mean = m_vertices[a].m_normal + m_vertices[b].m_normal + m_vertices[c].m_normal;
    if (dot(n, mean) < 0)
        std::swap(b, c);
    m_indices.insert(m_indices.end(), {a, b, c});
}

void mesh::append(const mesh& other, std::uint32_t bone)
{
    // Taken before the copy: with 100 vertices already here, the other mesh's index 3 becomes 103.
    // A bone the part had earlier is overwritten.
    const auto base = static_cast<std::uint32_t>(m_vertices.size());
    for (vertex v : other.m_vertices) {
        v.m_bone = bone;
        m_vertices.push_back(v);
    }
    for (std::uint32_t i : other.m_indices)
        m_indices.push_back(base + i);
}

namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

// A grid of (columns + 1) x (rows + 1) vertices made by the function, two faces a cell.
template <typename F>
void grid(mesh& m, int columns, int rows, F make)
{
    const auto base = static_cast<std::uint32_t>(m.m_vertices.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            m.m_vertices.push_back(make(c, r));
    // Vertices lie row by row: with 2 columns, column 1 of row 2 is base + 2 * 3 + 1 = base + 7.
    const auto at = [&](int c, int r) { return base + static_cast<std::uint32_t>(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            m.add_face(at(c, r), at(c + 1, r), at(c + 1, r + 1));
            m.add_face(at(c, r), at(c + 1, r + 1), at(c, r + 1));
        }
}

// Coordinates along one side of a bevelled box: flat in the middle, three steps
// around each rounded edge, mapped onto the rounding by the box builder.
std::vector<float> side_steps(float half, float bevel)
{
    // Half 1 and bevel 0.08 give about -1, -0.989, -0.96, -0.92 and the same four mirrored. The
    // outermost value lies on the plain box's edge, where neighbouring sides meet at the same
    // points.
    std::vector<float> s;
    for (int k = 0; k <= 3; ++k)
        s.push_back(-half + bevel * (1.0f - std::cos(float(k) * k_pi / 6.0f)));
    for (int k = 3; k >= 0; --k)
        s.push_back(half - bevel * (1.0f - std::cos(float(k) * k_pi / 6.0f)));
    // With a zero bevel each end comes four times, which would make cells without width.
    s.erase(std::unique(s.begin(), s.end()), s.end());
    return s;
}

mesh transformed(mesh m, vec3 (*f)(vec3, float), float a)
{
    // One function for both positions and normals is right only for rotations; scaled and
    // translated need loops of their own.
    for (vertex& v : m.m_vertices) {
        v.m_position = f(v.m_position, a);
        v.m_normal = f(v.m_normal, a);
    }
    return m;
}

}  // namespace

mesh bevelled_box(vec3 size, float bevel)
{
    const vec3 half = size * 0.5f;
    // A bevel beyond half the thinnest side would turn the inner box inside out and give clamp a
    // low bound above its high one.
    bevel = std::min({bevel, half.x, half.y, half.z});
    const vec3 inner = half - vec3{bevel, bevel, bevel};
    mesh m;
    // Each side is a grid on the plain box, pulled onto the rounded one: a point
    // outside the inner box goes to bevel distance from it.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
            const float h[3] = {half.x, half.y, half.z};
            const std::vector<float> us = side_steps(h[ua], bevel), vs = side_steps(h[va], bevel);
            grid(m, int(us.size()) - 1, int(vs.size()) - 1, [&](int c, int r) {
                float p[3];
                p[axis] = sign * h[axis];
                p[ua] = us[std::size_t(c)];
                p[va] = vs[std::size_t(r)];
                const vec3 q{p[0], p[1], p[2]};
                // Nearest point of the inner box. For size (2, 0.6, 1) and bevel 0.08 the corner
                // (1, 0.3, 0.5) has core (0.92, 0.22, 0.42) and moves in to about (0.966, 0.266,
                // 0.466).
                const vec3 core{std::clamp(q.x, -inner.x, inner.x), std::clamp(q.y, -inner.y, inner.y),
                                std::clamp(q.z, -inner.z, inner.z)};
                const vec3 n = normalize(q - core);
                vertex v;
                v.m_position = bevel > 0 ? core + n * bevel : q;
                v.m_normal = n;
                v.m_u = (p[ua] / h[ua] + 1.0f) * 0.5f;
                v.m_v = 1.0f - (p[va] / h[va] + 1.0f) * 0.5f;
                return v;
            });
        }
    return m;
}

mesh lathe(const std::vector<profile_point>& profile, int slices)
{
    mesh m;
    const std::size_t n = profile.size();
    if (n < 2)
        return m;
    // Outward normal of each profile segment in the (radius, height) plane.
    std::vector<std::pair<float, float>> seg(n - 1);
    std::vector<float> along(n, 0.0f);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float dr = profile[i + 1].m_radius - profile[i].m_radius;
        const float dy = profile[i + 1].m_height - profile[i].m_height;
        const float len = std::sqrt(dr * dr + dy * dy);
        // Going up at constant radius gives (1, 0), away from the axis; going outward at the
        // bottom gives (0, -1), down. So the profile has to run bottom up on its outside.
        seg[i] = len > 0 ? std::pair{dy / len, -dr / len} : std::pair{0.0f, 0.0f};
        along[i + 1] = along[i] + len;
    }
    const float total = along.back() > 0 ? along.back() : 1.0f;
    const float smooth_cos = std::cos(40.0f * k_pi / 180.0f);
    // A point's normal as seen from one of its two segments. If they turn by 40 degrees or less,
    // both compute the same normalised sum and the corner shades smoothly; otherwise each keeps
    // its own.
    const auto normal_at = [&](std::size_t point, std::size_t segment) {
        auto [nr, ny] = seg[segment];
        // For point 0 this wraps round to a huge index, which the tests below keep out of seg.
        const std::size_t other = point == segment ? segment - 1 : segment + 1;
        if (point != 0 && point != n - 1 && other < seg.size()) {
            const auto [or_, oy] = seg[other];
            if (nr * or_ + ny * oy >= smooth_cos) {
                const float l = std::sqrt((nr + or_) * (nr + or_) + (ny + oy) * (ny + oy));
                nr = (nr + or_) / l;
                ny = (ny + oy) / l;
            }
        }
        return std::pair{nr, ny};
    };
    // Each segment has two rows of its own, so an inner profile point is stored twice and can
    // carry two normals.
    for (std::size_t s = 0; s + 1 < n; ++s) {
        grid(m, slices, 1, [&](int c, int r) {
            const std::size_t i = s + std::size_t(r);
            // The last column repeats the first one's place with u = 1, so the texture closes
            // without running backwards.
            const float a = 2.0f * k_pi * float(c) / float(slices);
            const auto [nr, ny] = normal_at(i, s);
            vertex v;
            v.m_position = {profile[i].m_radius * std::cos(a), profile[i].m_height, profile[i].m_radius * std::sin(a)};
            v.m_normal = normalize({nr * std::cos(a), ny, nr * std::sin(a)});
            v.m_u = float(c) / float(slices);
            v.m_v = 1.0f - along[i] / total;
            return v;
        });
    }
    return m;
}

mesh sphere(float radius, int slices, int stacks)
{
    std::vector<profile_point> p;
    for (int k = 0; k <= stacks; ++k) {
        const float a = -k_pi / 2.0f + k_pi * float(k) / float(stacks);
        p.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    // The cosine of a float quarter turn is not exactly zero; pinned to the axis, the vertices of
    // a pole coincide.
    p.front().m_radius = p.back().m_radius = 0.0f;
    return lathe(p, slices);
}

mesh capsule(float radius, float length, int slices)
{
    // Half the straight part: length 4.3 and radius 0.28 leave 1.87. A length under twice the
    // radius leaves none, which gives a sphere.
    const float straight = std::max(0.0f, length / 2.0f - radius);
    std::vector<profile_point> p;
    const int arc = std::max(2, slices / 4);
    for (int k = 0; k <= arc; ++k) {
        const float a = -k_pi / 2.0f + k_pi / 2.0f * float(k) / float(arc);
        p.push_back({radius * std::cos(a), -straight + radius * std::sin(a)});
    }
    for (int k = 0; k <= arc; ++k) {
        const float a = k_pi / 2.0f * float(k) / float(arc);
        p.push_back({radius * std::cos(a), straight + radius * std::sin(a)});
    }
    p.front().m_radius = p.back().m_radius = 0.0f;
    // Sends +y to +x, laying the upright shape along x.
    return rotated_z(lathe(p, slices), -k_pi / 2.0f);
}

mesh extrusion(const std::vector<std::pair<float, float>>& outline, float y0, float y1)
{
    mesh m;
    const std::size_t n = outline.size();
    if (n < 3)
        return m;
    // The mean of the points, from which the outward test and the caps' fans see the outline.
    float cx = 0, cz = 0, extent = 0;
    for (const auto& [x, z] : outline) {
        cx += x / float(n);
        cz += z / float(n);
    }
    for (const auto& [x, z] : outline)
        extent = std::max({extent, std::abs(x - cx), std::abs(z - cz)});
    if (extent <= 0)
        return m;
    for (std::size_t i = 0; i < n; ++i) {
        // Named copies, not bindings: a lambda below captures them.
        const float x0 = outline[i].first, z0 = outline[i].second;
        const float x1 = outline[(i + 1) % n].first, z1 = outline[(i + 1) % n].second;
        vec3 side = normalize({z1 - z0, 0.0f, -(x1 - x0)});
        // Outward is away from the centroid, whatever way the outline runs.
        if (dot(side, {(x0 + x1) / 2 - cx, 0, (z0 + z1) / 2 - cz}) < 0)
            side = side * -1.0f;
        grid(m, 1, 1, [&](int c, int r) {
            vertex v;
            v.m_position = {c ? x1 : x0, r ? y1 : y0, c ? z1 : z0};
            v.m_normal = side;
            v.m_u = (float(i) + float(c)) / float(n);
            v.m_v = r ? 0.0f : 1.0f;
            return v;
        });
    }
    // y0 has to be below y1, as the cap at y1 faces up and the other one down.
    for (float y : {y0, y1}) {
        const vec3 up{0, y == y1 ? 1.0f : -1.0f, 0};
        const auto centre = static_cast<std::uint32_t>(m.m_vertices.size());
        const auto cap = [&](float x, float z) {
            vertex v;
            v.m_position = {x, y, z};
            v.m_normal = up;
            v.m_u = 0.5f + (x - cx) / (2 * extent);
            v.m_v = 0.5f - (z - cz) / (2 * extent);
            return v;
        };
        m.m_vertices.push_back(cap(cx, cz));
        for (const auto& [x, z] : outline)
            m.m_vertices.push_back(cap(x, z));
        for (std::uint32_t i = 0; i < n; ++i)
            m.add_face(centre, centre + 1 + i, centre + 1 + (i + 1) % std::uint32_t(n));
    }
    return m;
}

mesh plane(float width, float depth, float tiles)
{
    mesh m;
    grid(m, 1, 1, [&](int c, int r) {
        vertex v;
        v.m_position = {(float(c) - 0.5f) * width, 0.0f, (float(r) - 0.5f) * depth};
        v.m_normal = {0, 1, 0};
        v.m_u = float(c) * tiles;
        v.m_v = float(1 - r) * tiles;
        return v;
    });
    return m;
}

mesh scaled(mesh m, vec3 s)
{
    for (vertex& v : m.m_vertices) {
        v.m_position = {v.m_position.x * s.x, v.m_position.y * s.y, v.m_position.z * s.z};
        // Dividing by the factors keeps normals at right angles to an unevenly stretched surface.
        // It rules out a zero factor, and a single negative one would mirror the shape while its
        // faces keep their old turn.
        v.m_normal = normalize({v.m_normal.x / s.x, v.m_normal.y / s.y, v.m_normal.z / s.z});
    }
    return m;
}

mesh rotated_x(mesh m, float angle)
{
    // A positive quarter turn sends +y to +z, which lays an upright shape forward.
    return transformed(std::move(m), [](vec3 p, float a) {
        return vec3{p.x, p.y * std::cos(a) - p.z * std::sin(a), p.y * std::sin(a) + p.z * std::cos(a)};
    }, angle);
}

mesh rotated_y(mesh m, float angle)
{
    return transformed(std::move(m), [](vec3 p, float a) {
        return vec3{p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a)};
    }, angle);
}

mesh rotated_z(mesh m, float angle)
{
    return transformed(std::move(m), [](vec3 p, float a) {
        return vec3{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z};
    }, angle);
}

mesh translated(mesh m, vec3 t)
{
    for (vertex& v : m.m_vertices)
        v.m_position = v.m_position + t;
    return m;
}

}  // namespace mesh_gen
