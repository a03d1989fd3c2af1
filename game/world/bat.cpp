/*
 * Moves, sizes and poses the paddle, and decides where balls go when they touch it. Outside code
 * sets the control value; position() turns it into a centre from the track and the current half
 * width, and the box, bounces, held balls and drawing start from that centre. update() stores its
 * time stamp, and hits, releases, width steps and clip changes are dated with the stored stamp, so
 * they count from the latest update. Drawing shows the pose that the last update() left.
 */
#include "game/world/bat.h"

#include "engine/core/log_channels.h"
#include "engine/core/vector_math.h"
#include "engine/render/draw_mesh.h"
#include "game/world/world_drawing.h"
#include "game/world/ball.h"

#include <algorithm>
#include <cmath>

bat::bat(world_services& services, const bat_model& model, d3dx::vector3 track_start, d3dx::vector3 track_end)
    : m_services(&services), m_track_start(track_start), m_track_end(track_end), m_model(model)
{
    m_target_width_level = 2;
    m_bat_bone = services.bone_index(m_model.m_skin_model, "bat");
    m_power_up_bone = services.bone_index(m_model.m_skin_model, "powerUp");
    vask::log_record(vask::log_game()) << "bat bone index: " << m_bat_bone << '\n';
    vask::log_record(vask::log_game()) << "powerUp bone index: " << m_power_up_bone << '\n';
}

d3dx::vector3 bat::position() const
{
    // The inset keeps the ends of the bat on the track, not just its centre: with a track from -21
    // to 21 and half width 2.15 the centre runs from -18.85 to 18.85.
    const d3dx::vector3 inset(m_half_width, 0.0f, 0.0f);
    // A control outside 0..1 holds the bat at an end of the track, one that is not
    // a number at its start, so that no steering can take the bat off its track.
    const float control = m_control >= 0.0f ? std::min(m_control, 1.0f) : 0.0f;
    return vask::lerp3(m_track_start + inset, m_track_end - inset, control);
}

vask::oriented_box bat::box() const
{
    const d3dx::vector3 p = position();
    return vask::oriented_box::axis_aligned({p.x, p.z}, {m_half_width, m_half_height});
}

bat::bounce bat::bounce_direction(float x) const
{
    const d3dx::vector3 p = position();
    bounce b;
    // With half height 0.1 the y part is 2.11, so the ball leaves up the field. The distance from
    // the centre sets the slant: straight up in the middle, about 45 degrees at the end of a bat
    // of scale 1.
    b.m_direction = vask::normalize2({x - p.x, m_half_height + 2.01f});
    b.m_hit_position = std::clamp((x - (p.x - m_half_width)) / m_half_width * 0.5f, 0.0f, 1.0f);
    return b;
}

void bat::place_held(held_ball& h, float x) const
{
    h.m_ball->m_x = x;
    h.m_ball->m_y = position().z + h.m_ball->m_radius + m_half_height + 0.01f;
}

void bat::on_ball_hit(const std::shared_ptr<ball>& b, d3dx::vector2 contact, d3dx::vector2)
{
    const bounce out = bounce_direction(b->m_x);
    m_last_hit_position = out.m_hit_position;
    if (m_flags & k_magnet) {
        // A caught ball is stored by its offset from the centre, so that update() can carry it
        // along. The wobble is not started here but in release_balls().
        held_ball h{b->m_x - position().x, b};
        b->m_free = false;
        place_held(h, position().x + h.m_offset);
        m_held_balls.push_back(std::move(h));
    } else {
        m_last_hit = m_now;
        b->m_x = contact.x;
        // Lifts the ball just clear of the bat's top: with the track at z 1 and radius 0.4 it goes
        // to 1 + 0.1 + 0.4 + 0.011 = 1.511.
        b->m_y = m_track_start.z + m_half_height + b->m_radius + 0.011f;
    }
    b->m_direction = out.m_direction;
}

void bat::release_balls()
{
    for (held_ball& h : m_held_balls) {
        h.m_ball->m_free = true;
        const float x = position().x + h.m_offset;
        place_held(h, x);
        h.m_ball->m_direction = bounce_direction(x).m_direction;
    }
    m_last_hit = m_now;
    m_held_balls.clear();
}

void bat::change_width(int step)
{
    // Starting from the present scale avoids a jump when a change is still running. Stepping from
    // the running target adds the steps up: a second +1 on the way from level 2 to 3 aims at 4.
    m_previous_scale = m_scale;
    const int base = m_target_width_level == -1 ? m_width_level : m_target_width_level;
    m_target_width_level = std::clamp(base + step, 0, 4);
    m_width_change = m_now;
}

void bat::set_animation(int clip, bool loops)
{
    m_clip_start = m_now;
    m_clip = std::clamp(clip, 0, static_cast<int>(m_model.m_clips.size()) - 1);
    m_clip_loops = loops;
}

void bat::reset()
{
    release_balls();
    m_previous_scale = m_scale;
    m_flags = 0;
    m_width_change = m_now;
    m_target_width_level = 2;
}

bat_wobble wobble_at(float h, float u)
{
    // d rises from 0 to 0.5 at half time and falls back to 0, so the wobble joins the still pose
    // at both ends. At h = 0.075 and u = 0.75, d is 0.25, the angle 2 degrees and the push 0.0625.
    const float a = h / bat::k_wobble_seconds;
    const float d = std::min(a, 1.0f - a);
    return {(2.0f * u - 1.0f) * 16.0f * d, 0.25f * d};
}

void bat::update(vask::time_stamp now)
{
    m_now = now;
    if (m_target_width_level != -1) {
        const float s = std::clamp(
            static_cast<float>(vask::seconds_between(m_width_change, now)) / k_width_seconds, 0.0f, 1.0f);
        m_scale = (1.0f - s) * m_previous_scale + s * bat_width_table[static_cast<std::size_t>(m_target_width_level)];
        if (s >= 1.0f) {
            m_width_level = m_target_width_level;
            m_target_width_level = -1;
        }
    }
    // Must come before position(), whose inset depends on the half width.
    m_half_width = k_base_half_width * m_scale;

    const float px = position().x;
    const float y = position().z + m_half_height;
    for (held_ball& h : m_held_balls) {
        const float r = h.m_ball->m_radius;
        float x = px + h.m_offset;
        // A ball caught at the bat's end can hang over the track's end. With the centre at -18.85,
        // offset -2.15 and radius 0.4 it would reach -21.4; the offset becomes -1.75 and stays so
        // when the bat moves away.
        if (x - r <= m_track_start.x) {
            h.m_offset = m_track_start.x - px + r;
            x = px + h.m_offset;
        }
        if (x + r > m_track_end.x) {
            h.m_offset = m_track_end.x - px - r;
            x = px + h.m_offset;
        }
        h.m_ball->m_x = x;
        h.m_ball->m_y = y + r + 0.01f;
    }

    const bat_clip& clip = m_model.m_clips[static_cast<std::size_t>(m_clip)];
    float t = static_cast<float>(vask::seconds_between(m_clip_start, now));
    // A looping clip of length 0 stays at its start, since fmod by 0 gives no number. A clip that
    // does not loop holds its end.
    if (m_clip_loops)
        t = clip.m_length > 0.0f ? std::fmod(t, clip.m_length) : 0.0f;
    else
        t = std::min(t, clip.m_length);
    m_services->sample_pose(m_model.m_skin_model, clip.m_start + t, m_pose);

    if (m_bat_bone >= 0 && static_cast<std::size_t>(m_bat_bone) < m_pose.size()) {
        const d3dx::matrix s = vask::matrix_scaling_xyz(m_scale, 1.0f, 1.0f);
        d3dx::matrix& bone = m_pose[static_cast<std::size_t>(m_bat_bone)];
        const float h = static_cast<float>(vask::seconds_between(m_last_hit, now));
        if (h <= k_wobble_seconds) {
            const bat_wobble w = wobble_at(h, m_last_hit_position);
            // With row vectors the leftmost matrix acts first: the bone is scaled in its own
            // space, then turned and pushed, then placed by the sampled pose.
            bone = s * d3dx::matrix_rotation_y(w.m_degrees * d3dx::k_pi / 180.0f) *
                   vask::matrix_translation_xyz(0.0f, 0.0f, w.m_push) * bone;
        } else {
            bone = s * bone;
        }
    }
}

d3dx::matrix bat::model_matrix() const
{
    const d3dx::vector3 p = position();
    return vask::matrix_translation_xyz(p.x, p.y + 0.2f, p.z - 0.2f);
}

d3dx::matrix bat::power_up_matrix() const
{
    if (m_power_up_bone < 0 || static_cast<std::size_t>(m_power_up_bone) >= m_pose.size())
        return model_matrix();
    return m_pose[static_cast<std::size_t>(m_power_up_bone)] * model_matrix();
}

float bat::bone_depth(int bone) const
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= m_pose.size())
        return 0.0f;
    return m_pose[static_cast<std::size_t>(bone)].m[3][2];
}

std::array<d3dx::matrix, 2> bat::shadow_matrices() const
{
    const d3dx::vector3 p = position();
    return {vask::matrix_scaling_xyz(5.0f, 1.0f, 2.2f) *
                vask::matrix_translation_xyz(p.x, 0.3f, p.z + bone_depth(m_bat_bone)),
            vask::matrix_scaling_xyz(3.0f, 1.0f, 3.0f) *
                vask::matrix_translation_xyz(p.x, 0.3f, p.z + bone_depth(m_power_up_bone))};
}

void bat::draw_shadow(const vask::camera_matrices& camera) const
{
    if (!m_model.m_shadow_mesh || !m_model.m_shadow_mesh->m_object)
        return;
    for (const d3dx::matrix& m : shadow_matrices())
        vask::draw_mesh(camera, m, m_model.m_shadow_material, *m_model.m_shadow_mesh);
}

void bat::draw(const vask::camera_matrices& camera) const
{
    if (!m_model.m_skin_material)
        return;
    draw_skinned(camera, m_services->device(), model_matrix(), m_model.m_skin_material, m_pose, m_model.m_skin_model,
                 m_model.m_texture);
}
