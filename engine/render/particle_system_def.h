#pragma once

// Particle systems as a particle-system file (".sp" under "particle/") defines them:
// how particles look over their life, where and how fast they are emitted, the
// timing of emission, and the texture and blending they are drawn with. Every key
// falls back to its default when it is missing or unusable.

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vask {

namespace props {
class composite;
}

// The shared vertex buffer holds this many quads; an emitter keeps at most this many
// particles.
constexpr std::int32_t k_particle_quad_capacity = 3072;
// A component has at most this many emitters, one per system of its file.
constexpr std::size_t k_max_particle_systems = 14;

using float2 = std::array<float, 2>;
using float3 = std::array<float, 3>;
using float4 = std::array<float, 4>;

struct particle_look {
    float2 m_speed{1, 1};
    float2 m_scale{1, 1};
    float2 m_aspect{1, 1};
    float2 m_rotation{0, 0};  // degrees, start and end of life
    std::array<float4, 3> m_color{};  // start, mid, end: r, g, b, a
    float m_color_mid = 0.5f;  // fraction of life
    std::array<std::int32_t, 2> m_frames{0, 0};  // first and last animation frame
    float3 m_acceleration{0, 0, 0};
    std::int32_t m_move_type = 0;  // 0 linear, 1 spherical (position holds angles and a radius)
};

struct particle_emission {
    std::int32_t m_velocity_mode = 3;  // 0 box v0..v1, 1 away from, 2 toward the centre, 3 exactly v0
    std::int32_t m_position_mode = 0;  // 0 box p0..p1, 1 spherical shell, 2 exactly p0, 3 segment p0..p1
    float3 m_p0{0, 0, 0};
    float3 m_p1{0, 0, 0};
    float3 m_v0{0, 0, 0};
    float3 m_v1{0, 0, 0};
    float2 m_initial_rotation{0, 0};  // degrees, min and max
    float2 m_initial_scale{1, 1};
    float3 m_offset{0, 0, 0};
    float4 m_params{0, 0, 0, 0};  // shell angles: theta min, max, phi min, max (degrees)
};

struct particle_timing {
    float m_length = 1;  // life of a particle and length of a cycle, seconds
    float m_cycles = 1;  // 0: endless
    float m_offset = 1;  // seconds before the emitter's time starts
    std::int32_t m_particle_count = 1;  // live particle limit, 0..k_particle_quad_capacity
    float m_emit_period = 1;  // emission window, fraction of the length
};

struct particle_material {
    std::int32_t m_material_id = 0;
    std::wstring m_texture_id = L"default";
    float2 m_frame_cells{1, 0};  // columns, rows
    std::int32_t m_frames = 0;
    std::int32_t m_orient_type = 0;  // 0 camera-facing, 1 and 2 fixed planes, 3 and 4 unrotated
    std::int32_t m_trail_count = 0;
    float m_trail_time = 0;
};

// The "blend_op" of the drawing effect: "material_id" 1 -> 1, 10 -> 2, 11 -> 3, else 0.
std::int32_t blend_value(std::int32_t material_id);

struct particle_system_def {
    std::wstring m_name;
    std::shared_ptr<const particle_look> m_look;
    std::shared_ptr<const particle_emission> m_emission;
    std::shared_ptr<const particle_timing> m_timing;
    std::shared_ptr<const particle_material> m_material;
};

using particle_system_list = std::vector<std::unique_ptr<particle_system_def>>;

// One system from its composite. A "particle_count" outside 0..3072 is clamped, with a
// line on "warning". report: where the reader's key report goes, null for none.
std::unique_ptr<particle_system_def> read_particle_system(const props::composite& c, const std::wstring& name,
                                                          std::wostream* report = nullptr);

// Every member of the root that is a composite with a key neither empty nor starting
// with '_', in key order. Past the first 14 systems each further one is named on
// "error" and left out; file names the source in that line.
particle_system_list read_particle_systems(const props::composite& root, std::wstring_view file,
                                           std::wostream* report = nullptr);

}  // namespace vask
