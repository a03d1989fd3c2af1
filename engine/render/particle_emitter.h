#pragma once

// One particle system at work: particles born, aged and expired on the time since
// the effect started, then drawn as camera- or plane-facing quads through the shared
// dynamic vertex buffer and the particle effect "p1".

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/particle_system_def.h"
#include "platform/d3dx/maths.h"

namespace d3d9 {
class texture;
}

namespace d3dx {
class effect;
}

namespace vask {

struct camera_matrices;
class particle_buffers;

// How an emitter's particles are drawn: the texture, its animation cells, the
// blend value ("blend_op") and the orientation type.
struct particle_render_info {
    resource_entry<d3d9::texture>* m_texture = nullptr;
    float2 m_frame_cells{1, 0};  // columns, rows
    std::int32_t m_frame_count = 0;
    std::int32_t m_blend = 0;
    std::int32_t m_orient_type = 0;
};

struct particle {
    d3dx::vector3 m_position;  // local space; angles and radius under spherical motion
    d3dx::vector3 m_velocity;  // per life, not per second
    float m_rotation = 0;  // radians
    float m_scale = 0;
    float m_birth = 0;  // seconds of the emitter's local time
};

// Layout of FVF 0x20242.
struct particle_vertex {
    d3dx::vector3 m_centre;  // world space
    std::uint32_t m_color;  // A8R8G8B8
    float m_corner_x, m_corner_y, m_sin, m_cos;  // texture set 0
    float m_u, m_v;  // texture set 1: the animation cell's corner
};
static_assert(sizeof(particle_vertex) == 40);

// What a particle looks like at an age fraction.
struct particle_appearance {
    d3dx::vector3 m_position;  // local space
    std::uint32_t m_color = 0;
    float m_rotation = 0;  // radians
    float m_size = 0;
    float m_aspect = 0;
    std::int32_t m_frame = 0;
};

// age: 0 at birth, approaching 1 at expiry.
particle_appearance appearance(const particle_look& look, const particle& p, float age);

// Each channel 255 at 1 or more, 0 at 0 or less (and for NaN), else trunc(c x 255 + 0.5),
// packed as ARGB.
std::uint32_t pack_color(const float4& rgba);

// The four corners of a particle's quad, in the order the quad index pattern draws.
// The world matrix moves the centre; its first two rows' lengths scale the half sizes.
void write_quad(particle_vertex* out, const particle_appearance& a, const d3dx::matrix& world,
                const particle_render_info& info);

// The matrix that turns the quad's corner offsets into world directions.
d3dx::matrix orientation_matrix(std::int32_t orient_type, const camera_matrices& camera);

class particle_emitter {
public:
    // Reserves the particle store to "particle_count", so births never allocate.
    particle_emitter(std::shared_ptr<const particle_look> look, const particle_emission& emission,
                     const particle_timing& timing, std::shared_ptr<const particle_render_info> info,
                     resource_entry<d3dx::effect>* effect);

    std::size_t count() const { return m_particles.size(); }
    // elapsed: since the effect's start.
    void update(time_stamp elapsed);
    // Writes the quads and draws them with the effect, in chunks the buffer holds;
    // nothing without particles or while the device is lost.
    void draw(particle_buffers& buffers, const camera_matrices& camera, const d3dx::matrix& world) const;

    const std::vector<particle>& particles() const { return m_particles; }
    double last_time() const { return m_last_time; }
    double next_emission_time() const { return m_next_emission; }
    const particle_render_info& render_info() const { return *m_info; }
    resource_entry<d3dx::effect>* effect() const { return m_effect; }

private:
    void emit(double birth);

    std::shared_ptr<const particle_look> m_look;
    std::shared_ptr<const particle_render_info> m_info;
    resource_entry<d3dx::effect>* m_effect;
    std::vector<particle> m_particles;
    particle_timing m_timing;
    particle_emission m_emission;
    double m_last_time = -1000.0;
    double m_next_emission;
};

}  // namespace vask
