/*
 * Simulates a store of short-lived quads and draws them. update removes expired particles and
 * calls emit with evenly spaced birth times; emit picks the start values, which then stay fixed.
 * Nothing is integrated from frame to frame: draw derives an age from m_last_time and the birth,
 * appearance evaluates the look at that age, and write_quad turns the result into four vertices.
 * The ages drawn are therefore those of the latest update. The store has no lasting order, and its
 * size is bounded by the clamped particle count.
 */
#include "engine/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/vector_math.h"
#include "engine/render/camera.h"
#include "engine/render/d3d_error.h"
#include "engine/render/dx9_device.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/particle_buffers.h"

namespace vask {

namespace {

constexpr float k_degrees = 0.017453292f;
constexpr auto k_quad_bytes = static_cast<std::uint32_t>(4 * sizeof(particle_vertex));

float lerp(float a, float b, float t) { return a + (b - a) * t; }

float4 lerp4(const float4& a, const float4& b, float t)
{
    return {lerp(a[0], b[0], t), lerp(a[1], b[1], t), lerp(a[2], b[2], t), lerp(a[3], b[3], t)};
}

std::uint32_t pack_channel(float c)
{
    if (c >= 1.0f)
        return 255;
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends as 0
    // and not in the cast.
    if (!(c > 0.0f))
        return 0;
    return static_cast<std::uint32_t>(c * 255.0f + 0.5f);
}

// floor(value) as a frame number; a value no int holds (NaN, huge data) gives fallback.
std::int32_t frame_of(double value, std::int32_t fallback)
{
    const double f = std::floor(value);
    // NaN fails both comparisons and so takes the fallback as well. Casting a value outside the
    // int range would be undefined.
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        return fallback;
    return static_cast<std::int32_t>(f);
}

float row_length(const d3dx::matrix& m, int row)
{
    // The length of one of the first three rows is the scale the matrix applies along that axis;
    // the fourth column is left out.
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

// The vertex processing mode of a mixed device is switched to software for a draw.
class software_processing_scope {
public:
    explicit software_processing_scope(const dx9_device& device)
        : m_device(device.mixed_vertex_processing() ? device.device() : nullptr)
    {
        if (m_device)
            m_device->set_software_vertex_processing(true);
    }
    ~software_processing_scope()
    {
        // Closing sets hardware processing whatever was set before, so scopes do not nest; each
        // chunk in draw opens its own.
        if (m_device)
            m_device->set_software_vertex_processing(false);
    }
    software_processing_scope(const software_processing_scope&) = delete;
    software_processing_scope& operator=(const software_processing_scope&) = delete;

private:
    d3d9::device* m_device;
};

}  // namespace

std::uint32_t pack_color(const float4& rgba)
{
    // Alpha goes in the top byte: (1, 0.5, 0, 1) packs to 0xFFFF8000, the green of 0.5 rounding to
    // 128.
    return pack_channel(rgba[3]) << 24 | pack_channel(rgba[0]) << 16 | pack_channel(rgba[1]) << 8 |
           pack_channel(rgba[2]);
}

particle_appearance appearance(const particle_look& look, const particle& p, float x)
{
    particle_appearance a;
    // Speeds, velocity and acceleration count per life and not per second, because x is the
    // fraction of life. With speeds 2 and 0, travel is 0.75 at x = 0.5 and 1 at the end, whatever
    // the life's length in seconds.
    const float s0 = look.m_speed[0];
    const float s1 = look.m_speed[1];
    // Speed runs linearly from s0 to s1 over the life, so the distance is its integral.
    const float travel = x * (s0 + (s1 - s0) * x / 2);
    if (look.m_move_type == 1) {
        // In this mode the stored position holds two angles in degrees and a radius. Travel turns
        // the angles; the radius stays, and the velocity's z and the acceleration are not read.
        // Position (90, 0, 5) at rest lies 5 along x.
        const float theta = (p.m_position.x + travel * p.m_velocity.x) * k_degrees;
        const float phi = (p.m_position.y + travel * p.m_velocity.y) * k_degrees;
        const float radius = p.m_position.z;
        a.m_position = {radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                        radius * std::cos(theta)};
    } else {
        const float half_x2 = x * x / 2;
        a.m_position = {p.m_position.x + travel * p.m_velocity.x + look.m_acceleration[0] * half_x2,
                        p.m_position.y + travel * p.m_velocity.y + look.m_acceleration[1] * half_x2,
                        p.m_position.z + travel * p.m_velocity.z + look.m_acceleration[2] * half_x2};
    }

    const std::int32_t first = look.m_frames[0];
    const std::int32_t last = look.m_frames[1];
    // Adding 0.5 before the floor rounds to the nearest frame. Frames 0 to 3 give 2 at x = 0.5,
    // and the first and last frame each show for half as long as those between.
    a.m_frame = first == last ? first
                              : frame_of(static_cast<double>(first) + (static_cast<double>(last) - first) * x + 0.5,
                                         first);

    const float m = look.m_color_mid;
    const auto& c = look.m_color;
    // A midpoint at zero has no first segment, and this test keeps x / m from dividing by zero.
    // With m = 0.25, x = 0.125 is halfway from colour 0 to colour 1, and x = 0.625 halfway from
    // colour 1 to colour 2.
    if (m <= 0.000001f)
        a.m_color = pack_color(lerp4(c[1], c[2], x));
    else if (x < m)
        a.m_color = pack_color(lerp4(c[0], c[1], x / m));
    else
        a.m_color = pack_color(lerp4(c[1], c[2], (x - m) / (1 - m)));

    // The look's angles are in degrees and converted here; the particle's own was converted in
    // emit and is added in radians.
    a.m_rotation = ((1 - x) * look.m_rotation[0] + x * look.m_rotation[1]) * k_degrees + p.m_rotation;
    // The particle's scale is an addend, not a factor: a look scale of 2 and a particle scale of
    // 0.5 give 2.5.
    a.m_size = (1 - x) * look.m_scale[0] + x * look.m_scale[1] + p.m_scale;
    a.m_aspect = (1 - x) * look.m_aspect[0] + x * look.m_aspect[1];
    return a;
}

void write_quad(particle_vertex* out, const particle_appearance& a, const d3dx::matrix& world,
                const particle_render_info& info)
{
    const d3dx::vector3 centre = d3dx::vec3_transform_coord(a.m_position, world);
    // Half extents: a size of 2 under an unscaled world makes a quad 4 high. The aspect widens it
    // and leaves the height alone.
    const float hw = row_length(world, 0) * a.m_aspect * a.m_size;
    const float hh = row_length(world, 1) * a.m_size;

    // In 64 bits the remainder is defined for every 32-bit frame with a nonzero count; a zero
    // count selects cell 0 and avoids the division.
    const std::int64_t count = info.m_frame_count;
    const auto cell = static_cast<float>(count == 0 ? 0 : a.m_frame % count);
    const float columns = info.m_frame_cells[0];
    const float rows = info.m_frame_cells[1];
    // The row step is fractional and a zero row count gives an infinite one: the
    // file's frame cells decide, the quad keeps what they give.
    const float ua = std::fmod(cell, columns) / columns;
    const float va = cell / columns / rows;
    const float du = 1 / columns;
    const float dv = 1 / rows;
    const float s = std::sin(a.m_rotation);
    const float c = std::cos(a.m_rotation);

    // All four corners carry the same centre, with their offsets and the sine and cosine beside
    // it, so the rotation is not yet applied here. The corners go round the quad, and the shared
    // index pattern relies on their order.
    out[0] = {centre, a.m_color, -hw, hh, s, c, ua, va};
    out[1] = {centre, a.m_color, hw, hh, s, c, ua + du, va};
    out[2] = {centre, a.m_color, hw, -hh, s, c, ua + du, va + dv};
    out[3] = {centre, a.m_color, -hw, -hh, s, c, ua, va + dv};
}

d3dx::matrix orientation_matrix(std::int32_t orient_type, const camera_matrices& camera)
{
    d3dx::matrix m = d3dx::matrix::identity();
    switch (orient_type) {
    case 0:
        m = camera.m_camera_to_world;
        // Clearing the translation leaves just the camera's rotation, so quads face the camera
        // without being moved by its position.
        m.m[3][0] = m.m[3][1] = m.m[3][2] = 0;
        break;
    case 1:
        // With row vectors, as Direct3D uses them, this sends x to z and z to x, which stands the
        // quad in the yz plane. Type 2 swaps y and z and lays it in the xz plane; other types keep
        // the xy plane.
        m.m[0][0] = 0;
        m.m[0][2] = 1;
        m.m[2][0] = 1;
        m.m[2][2] = 0;
        break;
    case 2:
        m.m[1][1] = 0;
        m.m[1][2] = 1;
        m.m[2][1] = 1;
        m.m[2][2] = 0;
        break;
    default:
        break;
    }
    return m;
}

particle_emitter::particle_emitter(std::shared_ptr<const particle_look> look, const particle_emission& emission,
                                   const particle_timing& timing, std::shared_ptr<const particle_render_info> info,
                                   resource_entry<d3dx::effect>* effect)
    : m_look(std::move(look)),
      m_info(std::move(info)),
      m_effect(effect),
      m_timing(timing),
      m_emission(emission),
      m_next_emission(0.01 - static_cast<double>(timing.m_length))
{
    // A negative count becomes 0, which is then a valid size for reserve and a limit at which
    // update emits nothing.
    m_timing.m_particle_count = std::clamp(m_timing.m_particle_count, 0, k_particle_quad_capacity);
    m_particles.reserve(static_cast<std::size_t>(m_timing.m_particle_count));
}

void particle_emitter::update(time_stamp elapsed)
{
    const double t = to_seconds(elapsed) - m_timing.m_offset;
    const double length = m_timing.m_length;
    // When time runs backwards the store is left as it is and just m_last_time moves, at the end
    // of the method.
    if (!(t < m_last_time) && !(t < m_next_emission)) {
        const double cycle = std::floor(t / length);
        for (std::size_t i = 0; i < m_particles.size();) {
            if (length <= t - m_particles[i].m_birth) {
                // The last particle fills the gap, so i must not advance: the one moved in has not
                // been tested yet.
                m_particles[i] = m_particles.back();
                m_particles.pop_back();
            } else {
                ++i;
            }
        }
        const double cycles = m_timing.m_cycles;
        // Zero cycles means endless emission. With 3 cycles of 2 seconds, births stop from t = 6,
        // while the removal above still lets the remaining particles run out.
        if (cycles == 0 || !(cycles <= cycle)) {
            const double window = static_cast<double>(m_timing.m_emit_period) * length;
            // After a gap of a window or more, the start moves to the earlier of the cycle's start
            // and one window ago. With length 2, window 1, t = 3.5 and the next emission at 1, it
            // becomes 2.
            if (t - m_next_emission >= window)
                m_next_emission = std::min(cycle * length, t - window);
            const auto limit = static_cast<std::size_t>(m_timing.m_particle_count);
            // Births before t - length are skipped, since such particles would be expired already.
            // The end stops at the cycle's window: 3 in the example above, although t is 3.5.
            double from = std::max(t - length, m_next_emission);
            const double to = std::min(t, cycle * length + window);
            const double step = window / static_cast<double>(limit);
            // Births fall on a fixed step and not on the frame's time, so the spacing does not
            // depend on the frame rate. The time left over stays in m_next_emission. The
            // constructor's start of 0.01 - length fills the past: length and window 2, 100
            // particles and t = 0 give 99 births from -1.99 on.
            while (m_particles.size() < limit && from + step <= to) {
                emit(from);
                from += step;
            }
            m_next_emission = from;
        }
    }
    m_last_time = t;
}

void particle_emitter::emit(double birth)
{
    const particle_emission& e = m_emission;
    particle p;
    switch (e.m_position_mode) {
    case 1: {
        // p1 holds the outer radius and the inner one as a fraction of it: 10 and 0.5 give a shell
        // from 5 to 10. The params are the two angle ranges in degrees.
        const float radius = e.m_p1[1] * e.m_p1[0] + random_float(e.m_p1[0] - e.m_p1[1] * e.m_p1[0]);
        const float theta = (e.m_params[0] + random_float(e.m_params[1] - e.m_params[0])) * k_degrees;
        const float phi = (e.m_params[2] + random_float(e.m_params[3] - e.m_params[2])) * k_degrees;
        p.m_position = {e.m_p0[0] + radius * std::sin(theta) * std::cos(phi),
                        e.m_p0[1] + radius * std::sin(theta) * std::sin(phi), e.m_p0[2] + radius * std::cos(theta)};
        break;
    }
    case 2:
        p.m_position = {e.m_p0[0], e.m_p0[1], e.m_p0[2]};
        break;
    case 3: {
        // One random number serves all three axes, which keeps the point on the line from p0 to
        // p1. The default mode draws one per axis and fills the box.
        const float u = random_float(1);
        p.m_position = {e.m_p0[0] + u * (e.m_p1[0] - e.m_p0[0]), e.m_p0[1] + u * (e.m_p1[1] - e.m_p0[1]),
                        e.m_p0[2] + u * (e.m_p1[2] - e.m_p0[2])};
        break;
    }
    default: {
        const float x = random_float(e.m_p1[0] - e.m_p0[0]);
        const float y = random_float(e.m_p1[1] - e.m_p0[1]);
        const float z = random_float(e.m_p1[2] - e.m_p0[2]);
        p.m_position = {e.m_p0[0] + x, e.m_p0[1] + y, e.m_p0[2] + z};
        break;
    }
    }
    p.m_position = p.m_position + d3dx::vector3(e.m_offset[0], e.m_offset[1], e.m_offset[2]);

    const d3dx::vector3 v0(e.m_v0[0], e.m_v0[1], e.m_v0[2]);
    switch (e.m_velocity_mode) {
    case 0: {
        // Separate statements fix the order of the draws; as constructor arguments they would be
        // evaluated in an unspecified order.
        const float x = random_float(e.m_v1[0] - e.m_v0[0]);
        const float y = random_float(e.m_v1[1] - e.m_v0[1]);
        const float z = random_float(e.m_v1[2] - e.m_v0[2]);
        p.m_velocity = v0 + d3dx::vector3(x, y, z);
        break;
    }
    case 1:
    case 2: {
        const d3dx::vector3 p0(e.m_p0[0], e.m_p0[1], e.m_p0[2]);
        const d3dx::vector3 p1(e.m_p1[0], e.m_p1[1], e.m_p1[2]);
        const d3dx::vector3 centre = e.m_position_mode == 1 ? p0 : (p0 + p1) * 0.5f;
        const d3dx::vector3 d = e.m_velocity_mode == 1 ? p.m_position - centre : centre - p.m_position;
        // A particle at the centre has no direction to normalise, so it takes v0. Otherwise v1 is
        // read as a speed range, its first two numbers being the ends.
        if (d3dx::vec3_length(d) <= 0.0001f) {
            p.m_velocity = v0;
        } else {
            const float speed = e.m_v1[0] + random_float(e.m_v1[1] - e.m_v1[0]);
            p.m_velocity = d3dx::vec3_normalize(d) * speed;
        }
        break;
    }
    default:
        p.m_velocity = v0;
        break;
    }

    p.m_rotation = (e.m_initial_rotation[0] + random_float(e.m_initial_rotation[1] - e.m_initial_rotation[0])) *
                   k_degrees;
    p.m_scale = e.m_initial_scale[0] + random_float(e.m_initial_scale[1] - e.m_initial_scale[0]);
    p.m_birth = static_cast<float>(birth);
    m_particles.push_back(p);
}

void particle_emitter::draw(particle_buffers& buffers, const camera_matrices& camera, const d3dx::matrix& world) const
{
    d3d9::vertex_buffer* vb = buffers.vertex_buffer();
    // There is no vertex buffer while the device is lost; particles keep ageing in update and
    // drawing resumes after the reset.
    if (m_particles.empty() || !vb)
        return;
    const dx9_device& device = buffers.device();
    d3d9::device* d = device.device();
    d3dx::effect* effect = m_effect->m_object;
    const d3dx::matrix orient = orientation_matrix(m_info->m_orient_type, camera);
    const particle_look& look = *m_look;
    const double length = m_timing.m_length;
    const auto capacity = static_cast<std::size_t>(buffers.quad_capacity());

    // The buffer holds one chunk of quads; a larger store is drawn a chunk at a time.
    for (std::size_t first = 0; first < m_particles.size(); first += capacity) {
        const std::size_t quads = std::min(capacity, m_particles.size() - first);
        void* bits = nullptr;
        // Every chunk starts at offset 0. Discarding gives fresh memory, so the previous chunk,
        // which the GPU may still be reading, is not overwritten.
        const d3d9::hresult hr = vb->lock(0, static_cast<std::uint32_t>(quads) * k_quad_bytes, &bits,
                                          d3d9::k_lock_discard);
        if (d3d9::failed(hr))
            throw_d3d_error(hr, L"vb_lock: failed to lock vertex buffer");
        auto* out = static_cast<particle_vertex*>(bits);
        for (std::size_t i = first; i < first + quads; ++i, out += 4) {
            const particle& p = m_particles[i];
            // Born at 1.5 and last updated at 2 with a length of 2, a particle has age 0.25.
            const auto age = static_cast<float>((m_last_time - p.m_birth) / length);
            write_quad(out, appearance(look, p, age), world, *m_info);
        }
        // Direct3D 9 needs the buffer unlocked before it is drawn from.
        vb->unlock();

        software_processing_scope software(device);
        d->set_stream_source(0, vb, 0, sizeof(particle_vertex));
        d->set_indices(buffers.index_buffer());
        d->set_fvf(k_particle_fvf);
        // Parameters are set ahead of the pass loop, since changes inside an open D3DX pass need
        // an explicit commit.
        effect->set_matrix("matrix_view_projection", camera.m_view_projection);
        effect->set_matrix("matrix_orient_particle", orient);
        effect->set_texture("tex_0", m_info->m_texture ? m_info->m_texture->m_object : nullptr);
        effect->set_int("vs_render_type", 0);
        effect->set_int("blend_op", m_info->m_blend);
        const auto vertices = static_cast<std::uint32_t>(quads * 4);
        const auto triangles = static_cast<std::uint32_t>(quads * 2);
        for (effect_pass_scope passes(*m_effect); passes.more(); passes.next())
            d->draw_indexed_primitive(d3d9::primitive_type::k_triangle_list, 0, 0, vertices, 0, triangles);
    }
}

}  // namespace vask
