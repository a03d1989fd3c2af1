/*
 * Describes the game's models in code and turns each into .x text. Small mesh functions combine
 * the basic shapes, and all_models pairs each mesh with a path and a texture: still ones go
 * through fixed, moving ones through skinned with a skeleton. The numbers given to append are
 * indices into the skeleton's bones, and each bone needs one track, in the same order. The tracks
 * of one model share a period, so its bones loop together. The whole list is built before the
 * caller sees it, so an exception from skinned_x leaves no partial list.
 */
#include "tools/mesh_gen/model_catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "tools/mesh_gen/mesh_shapes.h"
#include "tools/mesh_gen/xfile_writer.h"

namespace mesh_gen {

namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

surface tex(const std::string& name) { return surface{name}; }

mesh cylinder(float radius, float y0, float y1, int slices)
{
    // The radius-zero points at both ends close the caps, and the right-angled corners stay hard
    // in lathe.
    return lathe({{0, y0}, {radius, y0}, {radius, y1}, {0, y1}}, slices);
}

// A cone of the base radius from y0 up to its tip at y1.
mesh cone(float radius, float y0, float y1, int slices) { return lathe({{0, y0}, {radius, y0}, {0, y1}}, slices); }

// A ring about y: a rectangle of inner and outer radius and height, revolved.
mesh ring(float inner, float outer, float height, int slices)
{
    // The first point comes again at the end to close the section; on the way back down the
    // inside, the normals point to the axis.
    return lathe({{inner, 0}, {outer, 0}, {outer, height}, {inner, height}, {inner, 0}}, slices);
}

// A crystal: a hexagonal prism with a pointed top and bottom.
mesh crystal(float radius, float height) { return lathe({{0, 0}, {radius, height * 0.2f}, {radius, height * 0.7f}, {0, height}}, 6); }

std::vector<std::pair<float, float>> star(int points, float outer, float inner)
{
    std::vector<std::pair<float, float>> s;
    // Corners alternate between the outer and inner radius: five points give ten corners, one
    // every 36 degrees, the first on +z.
    for (int i = 0; i < 2 * points; ++i) {
        const float a = k_pi * float(i) / float(points);
        const float r = i % 2 ? inner : outer;
        s.push_back({r * std::sin(a), r * std::cos(a)});
    }
    return s;
}

mesh merged(std::initializer_list<mesh> parts)
{
    mesh m;
    for (const mesh& p : parts)
        m.append(p, 0);
    return m;
}

// The quaternion holds half the angle. A yaw of a full turn gives w = -1, the same pose as w = 1,
// so keys can run on to it without jumping back.
bone_key key(float t, vec3 translation, float yaw = 0, vec3 scale = {1, 1, 1})
{
    // About y by yaw, in the left-handed sense the game's matrices use.
    return {t, translation, 0, std::sin(yaw / 2), 0, std::cos(yaw / 2), scale};
}

// Keys every step seconds from 0 to the period (which gets a key of its own).
std::vector<bone_key> track(float period, float step, const std::function<bone_key(float)>& at)
{
    std::vector<bone_key> keys;
    // The margin keeps rounding in the summed steps from adding a second key next to the last one:
    // period 2 and step 0.25 give keys at 0 to 1.75, then 2. The step must be above zero or the
    // loop never ends.
    for (float t = 0; t < period - 1e-4f; t += step)
        keys.push_back(at(t));
    keys.push_back(at(period));
    return keys;
}

// A bone that turns once about y per period and may bob up and down.
std::vector<bone_key> spinning(vec3 at, float period, float bob = 0)
{
    // Nine keys, 45 degrees apart. Both the turn and the sine are back at their start when the
    // period ends, so the loop has no seam.
    return track(period, period / 8, [=](float t) {
        const float a = 2 * k_pi * t / period;
        return key(t, at + vec3{0, bob * std::sin(a), 0}, a);
    });
}

// Two equal keys, so that a still bone has a track as long as its neighbours'.
std::vector<bone_key> resting(vec3 at, float period) { return {key(0, at), key(period, at)}; }

model_file skinned(const std::string& name, const mesh& m, const surface& s, const skeleton& k)
{
    return {"skin_mesh/" + name + ".x", skinned_x(m, s, k)};
}

model_file fixed(const std::string& name, const mesh& m, const surface& s)
{
    return {"mesh/" + name + ".x", static_x(m, s)};
}

// The bat: a rounded bar on the "bat" bone and a small gem on "powerUp", where the
// bonus models sit. Its animation holds the three clips the game plays: idle
// (0 to 2.25 s), ball lost (2.28 to 4.97 s), level won (5 to 7.44 s).
model_file bat()
{
    const vec3 gem{0, 0.45f, -0.05f};
    mesh m;
    m.append(merged({capsule(0.28f, 4.3f, 16), translated(capsule(0.12f, 4.6f, 10), {0, 0, 0.2f})}),
             0);
    m.append(translated(sphere(0.14f, 8, 4), gem), 1);
    skeleton k;
    k.m_bones = {{"bat", -1, {}}, {"powerUp", 0, gem}};
    const float period = 7.4375f;
    // Each clip starts and ends at the rest pose. Steps of 1/16 s are exact in a float, so keys
    // fall exactly on 2.25 and 5.
    k.m_tracks.push_back(track(period, 0.0625f, [](float t) {
        if (t < 2.25f)
            return key(t, {0, 0.03f * std::sin(2 * k_pi * t / 2.25f), 0});
        if (t < 5.0f) {
            // Half a sine wave from 2.28125 to 4.96875 s: at 3.625 s the bat is 0.15 lower and
            // half as high. The clamp holds the rest pose on either side.
            const float s = std::sin(k_pi * std::clamp((t - 2.28125f) / 2.6875f, 0.0f, 1.0f));
            return key(t, {0, -0.15f * s, 0}, 0, {1, 1 - 0.5f * s, 1});
        }
        // One full turn during a leap, 0.6 up and half round at 6.21875 s.
        const float u = std::clamp((t - 5.0f) / 2.4375f, 0.0f, 1.0f);
        return key(t, {0, 0.6f * std::sin(k_pi * u), 0}, 2 * k_pi * u);
    }));
    k.m_tracks.push_back(track(period, 0.0625f, [=](float t) {
        // The key repeats the bone's own offset, since its translation is measured from the
        // parent; without it the gem would drop into the bar.
        return key(t, gem + vec3{0, 0.05f * std::sin(2 * k_pi * t / 2.25f), 0}, k_pi * t);
    }));
    return skinned("bat/simple_bat", m, tex("bat"), k);
}

// Three little figures on one root, hopping out of step, for the closing scene.
model_file completion_chars()
{
    const auto figure = [](float size) {
        return merged({translated(scaled(capsule(0.35f, 1.4f, 12), {size, size, size}), {0, 0, 0}),
                       translated(sphere(0.3f * size, 12, 6), {0, 0.95f * size, 0})});
    };
    mesh m;
    m.append(cylinder(3.0f, -0.1f, 0.0f, 24), 0);
    const vec3 at[3] = {{0, 0.7f, 0}, {-1.6f, 0.55f, 0.4f}, {1.6f, 0.55f, 0.4f}};
    const float size[3] = {1.2f, 0.9f, 0.9f};
    // Bone 0 is the stage, so figure i rides on bone i + 1.
    for (std::uint32_t i = 0; i < 3; ++i)
        m.append(translated(rotated_z(figure(size[i]), k_pi / 2), at[i]), i + 1);
    skeleton k;
    k.m_bones = {{"stage", -1, {}}, {"hero", 0, at[0]}, {"left", 0, at[1]}, {"right", 0, at[2]}};
    const float period = 2.0f;
    k.m_tracks.push_back(spinning({}, 8 * period));
    for (int i = 0; i < 3; ++i)
        k.m_tracks.push_back(track(8 * period, 0.125f, [=](float t) {
            // With period 2 this is the size of sin(pi * (t + i / 3)): one hop a second, the
            // figures a third of a second apart. The track's 16 s hold 16 whole hops, so it loops.
            const float hop = std::abs(std::sin(k_pi * (t / period * 2 + float(i) / 3)));
            return key(t, at[i] + vec3{0, 0.5f * hop, 0}, 0.4f * std::sin(k_pi * t / period + float(i)));
        }));
    return skinned("bat/game_completion_chars", m, tex("bat"), k);
}

model_file animated_brick()
{
    mesh m;
    m.append(bevelled_box({2.0f, 0.6f, 1.0f}, 0.08f), 0);
    // The brick's top is at 0.3 and the star is 0.12 thick about 0.36, so it lies on the surface.
    m.append(translated(extrusion(star(5, 0.35f, 0.15f), -0.06f, 0.06f), {0, 0.36f, 0}), 1);
    skeleton k;
    k.m_bones = {{"brick", -1, {}}, {"star", 0, {0, 0.0f, 0}}};
    k.m_tracks.push_back(track(2.0f, 0.25f, [](float t) {
        const float s = 1 + 0.04f * std::sin(k_pi * t);
        return key(t, {}, 0, {s, s, s});
    }));
    k.m_tracks.push_back(spinning({}, 2.0f, 0.05f));
    return skinned("brick/animated", m, tex("brick/animated"), k);
}

// A model of one bone spinning on a root that rests.
model_file spinner(const std::string& name, const mesh& body, const std::string& texture, float period,
                   float bob = 0)
{
    mesh m;
    // The root needs vertices of its own, as skinned_x throws for a bone that moves none; this
    // speck provides them.
    m.append(sphere(0.02f, 4, 2), 0);
    m.append(body, 1);
    skeleton k;
    k.m_bones = {{"root", -1, {}}, {"spin", 0, {}}};
    k.m_tracks = {resting({}, period), spinning({}, period, bob)};
    return skinned(name, m, tex(texture), k);
}

mesh magnet()
{
    return merged({translated(bevelled_box({0.25f, 0.7f, 0.25f}, 0.05f), {-0.3f, 0.35f, 0}),
                   translated(bevelled_box({0.25f, 0.7f, 0.25f}, 0.05f), {0.3f, 0.35f, 0}),
                   translated(bevelled_box({0.85f, 0.25f, 0.25f}, 0.06f), {0, 0.7f, 0})});
}

mesh minigun()
{
    // The turn about x lays the upright cylinders along z: the housing spans -0.3 to 0.1, the
    // barrels 0 to 0.8.
    mesh m = merged({rotated_x(cylinder(0.2f, -0.3f, 0.1f, 12), k_pi / 2)});
    for (int i = 0; i < 3; ++i) {
        const float a = 2 * k_pi * float(i) / 3;
        m.append(translated(rotated_x(cylinder(0.06f, 0.0f, 0.8f, 8), k_pi / 2),
                            {0.11f * std::cos(a), 0.11f * std::sin(a), 0}),
                 0);
    }
    return translated(m, {0, 0.3f, 0});
}

mesh rocket()
{
    mesh body = merged({cylinder(0.12f, 0.0f, 0.6f, 12), cone(0.12f, 0.6f, 0.85f, 12),
                        translated(bevelled_box({0.45f, 0.2f, 0.03f}, 0.01f), {0, 0.1f, 0}),
                        translated(bevelled_box({0.03f, 0.2f, 0.45f}, 0.01f), {0, 0.1f, 0})});
    // The nose, 0.85 up, ends at z = 0.45 and the tail at -0.4, so the rocket is roughly centred
    // on the axis it spins about.
    return translated(rotated_x(body, k_pi / 2), {0, 0.3f, -0.4f});
}

mesh laser()
{
    return merged({cylinder(0.15f, 0.0f, 0.35f, 12), translated(crystal(0.12f, 0.5f), {0, 0.3f, 0})});
}

mesh crazy_balls()
{
    mesh m;
    for (int i = 0; i < 3; ++i) {
        const float a = 2 * k_pi * float(i) / 3;
        m.append(translated(sphere(0.15f, 10, 6), {0.35f * std::cos(a), 0.35f, 0.35f * std::sin(a)}), 0);
    }
    return m;
}

mesh ice_cluster()
{
    // Each side crystal is tilted about its foot before it is moved to its place; the other order
    // would swing it round the origin.
    return merged({crystal(0.14f, 0.8f), translated(rotated_z(crystal(0.1f, 0.55f), 0.5f), {0.15f, 0, 0}),
                   translated(rotated_z(crystal(0.1f, 0.5f), -0.5f), {-0.15f, 0, 0.05f})});
}

mesh gem(float radius) { return lathe({{0, -radius}, {radius, 0.15f * radius}, {0.55f * radius, 0.5f * radius}, {0, 0.5f * radius}}, 8); }

// A trophy: a base that rests and a top that turns, its shape by number.
model_file trophy(int number)
{
    mesh top;
    // Numbers 1 to 7 give shapes 0 to 6, and 8 to 14 the same again, told apart by a higher, round
    // base.
    const int shape = (number - 1) % 7;
    switch (shape) {
    case 0:
        // Up the outside, over the rim at 1.4 and down the inside to 0.8 on the axis, so the cup
        // is hollow.
        top = lathe({{0, 0}, {0.12f, 0}, {0.1f, 0.5f}, {0.45f, 0.9f}, {0.55f, 1.4f}, {0.48f, 1.4f}, {0.38f, 0.95f},
                     {0, 0.8f}},
                    20);
        break;
    case 1:
        top = translated(rotated_x(extrusion(star(5, 0.6f, 0.25f), -0.08f, 0.08f), k_pi / 2), {0, 0.75f, 0});
        break;
    case 2:
        top = merged({cylinder(0.08f, 0, 0.5f, 10), translated(sphere(0.4f, 16, 10), {0, 0.85f, 0})});
        break;
    case 3:
        top = crystal(0.3f, 1.5f);
        break;
    case 4:
        top = merged({cylinder(0.18f, 0, 1.0f, 12), translated(bevelled_box({0.6f, 0.2f, 0.6f}, 0.05f), {0, 1.1f, 0})});
        break;
    case 5:
        top = translated(rotated_x(ring(0.35f, 0.55f, 0.12f, 24), k_pi / 2), {0, 0.75f, 0.06f});
        break;
    default:
        top = translated(gem(0.55f), {0, 0.7f, 0});
        break;
    }
    const float base_height = number > 7 ? 0.45f : 0.3f;
    mesh m;
    m.append(number > 7 ? lathe({{0, 0}, {0.6f, 0}, {0.6f, 0.15f}, {0.4f, 0.25f}, {0.3f, base_height}, {0, base_height}}, 20)
                        : translated(bevelled_box({1.1f, base_height, 1.1f}, 0.06f), {0, base_height / 2, 0}),
             0);
    m.append(translated(top, {0, base_height, 0}), 1);
    skeleton k;
    k.m_bones = {{"base", -1, {}}, {"top", 0, {0, 0, 0}}};
    // 4, 5 or 6 seconds, so trophies with consecutive numbers turn at different speeds.
    const float period = 4.0f + float(number % 3);
    k.m_tracks = {resting({}, period), spinning({}, period, 0.05f)};
    char name[32];
    std::snprintf(name, sizeof name, "trophy/trophy%02d", number);
    return skinned(name, m, tex("trophy/gold"), k);
}

// A wall tile: x from -1 to 1 along the edge, 1.2 high, z from 0 to 1 outward.
mesh wall_tile() { return translated(bevelled_box({2.0f, 1.2f, 1.0f}, 0.05f), {0, 0.6f, 0.5f}); }

mesh tree()
{
    return merged({cylinder(0.15f, 0, 1.0f, 8), cone(0.9f, 0.8f, 2.2f, 10), cone(0.7f, 1.6f, 2.9f, 10)});
}

mesh rock()
{
    mesh m = scaled(sphere(0.8f, 9, 5), {1.0f, 0.6f, 0.8f});
    // Pushes the vertices in and out by their direction, the same way every run.
    for (vertex& v : m.m_vertices) {
        const vec3 p = v.m_position;
        // Depends on position alone, so the copies of a point in neighbouring grids move together
        // and the surface does not split. It stays between 0.88 and 1.12.
        const float bump = 1 + 0.12f * std::sin(3.1f * p.x + 1.7f * p.z) * std::cos(2.3f * p.y + 0.9f * p.x);
        // The lift of 0.3 is less than the half height of 0.48, so the underside would go below
        // the ground; it is flattened at y = 0 instead.
        v.m_position = {p.x * bump, std::max(0.0f, p.y * bump + 0.3f), p.z * bump};
    }
    return m;
}

mesh column()
{
    // The shaft's profile never touches the axis, so it is open at both ends; it starts on the
    // base's top at 0.25 and ends inside the capital, whose underside is at 2.795.
    return merged({translated(bevelled_box({0.9f, 0.25f, 0.9f}, 0.04f), {0, 0.125f, 0}),
                   lathe({{0.3f, 0.25f}, {0.34f, 0.3f}, {0.3f, 0.4f}, {0.27f, 2.7f}, {0.34f, 2.8f}}, 16),
                   translated(bevelled_box({0.9f, 0.25f, 0.9f}, 0.04f), {0, 2.92f, 0})});
}

mesh lamp()
{
    return merged({cylinder(0.3f, 0, 0.1f, 12), cylinder(0.06f, 0.1f, 1.6f, 8),
                   lathe({{0, 1.55f}, {0.25f, 1.6f}, {0.3f, 1.9f}, {0.15f, 2.05f}, {0, 2.05f}}, 12)});
}

mesh crystal_cluster()
{
    return merged({crystal(0.3f, 1.8f), translated(rotated_z(crystal(0.2f, 1.2f), 0.45f), {0.35f, 0, 0}),
                   translated(rotated_x(crystal(0.18f, 1.0f), -0.5f), {-0.1f, 0, 0.35f}),
                   translated(rotated_z(crystal(0.15f, 0.9f), -0.6f), {-0.35f, 0, -0.1f})});
}

}  // namespace

std::vector<model_file> all_models()
{
    // Paths have to differ, since a second model under the same name would overwrite the first
    // one's file.
    std::vector<model_file> out;
    out.push_back(fixed("brick/standard", bevelled_box({2.0f, 0.6f, 1.0f}, 0.08f), tex("brick/white")));
    out.push_back(fixed("ball/ball", sphere(0.5f, 24, 12), tex("white")));
    out.push_back(fixed("misc/identity_plane", plane(1.0f, 1.0f), tex("white")));
    // Projectiles fly along +z, the play field's forward direction.
    out.push_back(fixed("projectile/minigun_shot", rotated_y(capsule(0.12f, 1.2f, 8), -k_pi / 2),
                        tex("projectile/minigun_shot")));
    // Built upright with its nose at 0.9 and its fins low at -0.7; the quarter turn about x sends
    // +y to +z, so it flies nose first.
    out.push_back(fixed("projectile/rocket",
                        rotated_x(merged({cylinder(0.2f, -0.9f, 0.5f, 12), cone(0.2f, 0.5f, 0.9f, 12),
                                          translated(bevelled_box({0.6f, 0.35f, 0.04f}, 0.01f), {0, -0.7f, 0}),
                                          translated(bevelled_box({0.04f, 0.35f, 0.6f}, 0.01f), {0, -0.7f, 0})}),
                                  k_pi / 2),
                        tex("projectile/rocket")));
    out.push_back(fixed("projectile/laser_beam", rotated_y(capsule(0.1f, 3.0f, 8), -k_pi / 2),
                        tex("projectile/laser_beam")));
    // 16 tiles over 64 units repeat the texture every 4 units.
    out.push_back(fixed("surround/floor", plane(64.0f, 64.0f, 16.0f), tex("surround/meadow_floor")));
    out.push_back(fixed("surround/wall_tile", wall_tile(), tex("surround/meadow_wall")));
    out.push_back(fixed("surround/post", merged({cylinder(0.35f, 0, 1.5f, 12), translated(sphere(0.4f, 12, 6), {0, 1.6f, 0})}),
                        tex("surround/meadow_post")));
    out.push_back(fixed("surround/tree", tree(), tex("surround/meadow_tree")));
    out.push_back(fixed("surround/rock", rock(), tex("surround/meadow_rock")));
    out.push_back(fixed("surround/column", column(), tex("surround/temple_column")));
    out.push_back(fixed("surround/crystal", crystal_cluster(), tex("surround/ice_crystal")));
    out.push_back(fixed("surround/lamp", lamp(), tex("surround/temple_lamp")));

    out.push_back(bat());
    out.push_back(completion_chars());
    out.push_back(animated_brick());
    // Each spinner gets a resting root and a turning body; a number after the period is the height
    // of its bobbing.
    out.push_back(spinner("power_up/gem2_blue", gem(0.5f), "powerup/magnet", 2.0f, 0.1f));
    out.push_back(spinner("power_up/blob", scaled(sphere(0.35f, 12, 8), {1.0f, 0.8f, 1.0f}), "powerup/blob_green",
                          1.5f, 0.08f));
    out.push_back(spinner("power_up/magnet", magnet(), "powerup/magnet_attach", 3.0f));
    out.push_back(spinner("power_up/minigun", minigun(), "powerup/minigun_attach", 3.0f));
    out.push_back(spinner("power_up/laser", laser(), "powerup/laser_attach", 3.0f));
    out.push_back(spinner("power_up/rocket", rocket(), "powerup/rocket_attach", 3.0f));
    out.push_back(spinner("power_up/crazy_balls", crazy_balls(), "powerup/crazy_balls_attach", 1.5f));
    out.push_back(spinner("power_up/score_magnet", translated(extrusion(star(5, 0.45f, 0.2f), 0.3f, 0.45f), {}),
                          "powerup/score_magnet_attach", 3.0f));
    out.push_back(spinner("power_up/bat_freeze", ice_cluster(), "powerup/bat_freeze_attach", 4.0f));
    out.push_back(spinner("power_up/guard_band", ring(0.5f, 0.6f, 0.12f, 24), "powerup/guard_band_attach", 3.0f));
    for (int n = 1; n <= 14; ++n)
        out.push_back(trophy(n));
    return out;
}

}  // namespace mesh_gen
