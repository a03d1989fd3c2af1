/*
 * Derives the bat's line of travel from a level's wall boxes and removes the walls that the line
 * makes useless. The line's height is fixed first, from the lowest corner of the whole list, and
 * then every box is swept to the left and to the right to find the two ends. The caller passes the
 * height found to the erasing step, so the search has to come first.
 */
#include "game/session/bat_track.h"

#include "engine/core/string_convert.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float k_track_lift = 1.5f;
constexpr float k_probe_radius = 0.05f;
constexpr float k_probe_reach = 100.0f;

}  // namespace

bat_track find_bat_track(const std::vector<vask::oriented_box>& walls)
{
    float y0 = std::numeric_limits<float>::max();
    // An empty list leaves y0 at the float maximum, but then no sweep runs either and the function
    // ends in the throw.
    for (const auto& w : walls)
        for (int i = 0; i < 4; ++i)
            y0 = std::min(y0, w.m_centre.y + w.corner_offset(i).y);
    y0 += k_track_lift;

    constexpr float lowest = std::numeric_limits<float>::lowest();
    // The ends start inverted, left at the maximum and right at the lowest value; the two flags,
    // not these values, tell whether a side was met.
    bat_track track{{std::numeric_limits<float>::max(), y0}, {lowest, lowest}};
    bool met_left = false;
    bool met_right = false;
    for (const auto& w : walls) {
        // A probe that starts inside a wall is pushed out along any axis, which can
        // move the left end off the line; later probes start from where it went.
        const vask::circle probe{0.0f, track.m_left.y, k_probe_radius};
        vask::sweep_result hit;
        if (vask::sweep_circle_box(hit, w, probe, {-k_probe_reach, 0.0f}, 1.0f, 1.0f)) {
            track.m_left = probe.centre() + hit.m_motion * hit.m_t;
            met_left = true;
        }
        vask::sweep_result hit_right;
        if (vask::sweep_circle_box(hit_right, w, probe, {k_probe_reach, 0.0f}, 1.0f, 1.0f)) {
            track.m_right = probe.centre() + hit_right.m_motion * hit_right.m_t;
            met_right = true;
        }
    }
    if (!met_left || !met_right)
        vask::throw_runtime_error(L"the level has no wall on both sides of the bat's track");
    return track;
}

void erase_walls_below(std::vector<vask::oriented_box>& walls, float line_y)
{
    std::erase_if(walls, [line_y](const vask::oriented_box& w) { return w.m_centre.y <= line_y; });
}
