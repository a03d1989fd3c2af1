/*
 * Turns one level of a script into the outline, bricks and scenery of an arena_desc. Work is done
 * in a flat play plane whose x and y become x and z of the placements, with height as y.
 * lay_out_level makes the outline first, since both bricks and scenery are tested against it, then
 * lays out the blocks in script order and the surroundings last. The blocks share one list of
 * placed footprints, so an earlier block keeps a contested spot. Chance comes only from the given
 * seed, so equal input gives an equal level.
 */
#include "tools/level_gen/level_layout.h"

#include "engine/core/collision_2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace {

using d3dx::vector2;

constexpr float k_pi = std::numbers::pi_v<float>;

// Widens byte by byte without decoding, so it suits ASCII names only.
std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Small deterministic generator, so that a level looks the same on every build.
class level_random {
public:
    explicit level_random(unsigned seed) : m_state(seed * 2654435761u + 12345u) {}
    unsigned next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The lowest bits of such a generator repeat after very few steps, so they are dropped.
        return m_state >> 8;
    }
    // Both ends can occur: a remainder of 0 gives low and 65535 gives high.
    float uniform(float low, float high) { return low + (high - low) * float(next() % 65536u) / 65535.0f; }

private:
    unsigned m_state;
};

// Mixes the cell's position and the seed without keeping state, so a cell's value does not depend
// on the order in which cells are visited.
unsigned cell_hash(int c, int r, unsigned seed)
{
    unsigned h = seed * 0x9E3779B1u ^ unsigned(c) * 0x85EBCA77u ^ unsigned(r) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Rotation about the vertical axis that turns the model's x axis toward the play-plane
// direction (cos angle, sin angle).
d3dx::quaternion yaw(float angle)
{
    // A positive turn about the y axis carries x toward negative z, while the play plane's y is
    // positive z, hence the minus sign. The halves below are the usual quaternion half angle.
    const float a = -angle;
    return {0.0f, std::sin(a / 2.0f), 0.0f, std::cos(a / 2.0f)};
}

vector2 rotate(vector2 v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Counts the edges crossed by a ray from p toward positive x; an odd number means inside.
// Comparing with > on both ends counts a shared vertex once and skips level edges, which also
// keeps the division away from zero.
bool inside_polygon(const std::vector<vector2>& poly, vector2 p)
{
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const vector2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// A brick's footprint grown by the wall clearance lies wholly inside the outline:
// its corners are inside and no corner of the outline pokes into it.
bool fits(const std::vector<vector2>& poly, vector2 centre, float angle)
{
    const vector2 half{k_brick_width / 2.0f + k_wall_clearance, k_brick_depth / 2.0f + k_wall_clearance};
    for (int i = 0; i < 4; ++i) {
        // The two low bits of i pick the signs: 0 is (-x, -y), 1 is (+x, -y), 2 is (-x, +y) and 3
        // is (+x, +y).
        const vector2 corner = rotate({i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y}, angle);
        if (!inside_polygon(poly, {centre.x + corner.x, centre.y + corner.y}))
            return false;
    }
    for (const vector2& p : poly) {
        // Turning the point back by the angle puts it in the brick's own axes, where the test is
        // two comparisons. This catches an inward corner of the outline that slips between the
        // four tested corners.
        const vector2 local = rotate({p.x - centre.x, p.y - centre.y}, -angle);
        if (std::fabs(local.x) < half.x && std::fabs(local.y) < half.y)
            return false;
    }
    // The y of the turned brick's nearest point, without the wall clearance: half the depth below
    // the centre at 0 degrees, half the width at 90.
    const float lowest = centre.y - std::fabs(std::sin(angle)) * k_brick_width / 2.0f -
                         std::fabs(std::cos(angle)) * k_brick_depth / 2.0f;
    return lowest >= k_lowest_brick_edge;
}

// The brick's collision box in the play plane, as the scene builder makes it.
vask::oriented_box footprint(vector2 centre, float angle)
{
    // The box is 1 % smaller than the brick, which leaves a thin gap between the boxes of bricks
    // that just touch.
    return {centre, rotate({1.0f, 0.0f}, angle), rotate({0.0f, 1.0f}, angle),
            {k_brick_width / 2.0f * 0.99f, k_brick_depth / 2.0f * 0.99f}};
}

// A cell of a later block that would overlap a brick already placed is left empty, so
// that bricks only ever stack straight on top of each other.
bool taken(std::span<const vask::oriented_box> placed, vector2 centre, float angle)
{
    const vask::oriented_box box = footprint(centre, angle);
    return std::any_of(placed.begin(), placed.end(),
                       [&](const vask::oriented_box& other) { return vask::boxes_overlap(box, other); });
}

// The slot of cell (c, r) in a cols x rows pattern, -1 for an empty cell. Row 0 is the
// block's far row.
int pattern_slot(const std::string& name, int c, int r, int cols, int rows, int param, unsigned seed)
{
    // nx and ny run from -1 to 1 between the block's edges, measured at cell centres: with 5
    // columns cc is 2, so column 0 gives -2 / 2.5 = -0.8.
    const float cc = float(cols - 1) / 2.0f, rc = float(rows - 1) / 2.0f;
    const float nx = (float(c) - cc) / (cc + 0.5f), ny = (float(r) - rc) / (rc + 0.5f);
    // Steps to the nearest border: 0 on the rim, 2 in the middle of a 5 x 5 block.
    const int ring = std::min({c, r, cols - 1 - c, rows - 1 - r});
    const int band = param > 0 ? param : 2;
    if (name == "rows")
        return r;
    if (name == "checker")
        return (c + r) % 2;
    if (name == "holes")
        return (c + r) % 2 == 0 ? r : -1;
    if (name == "diamond") {
        // In a 5 x 5 block without a param the centre has d = 0 and slot 0, cell (0, 2) has d =
        // 0.8 and slot 2, and a corner has d = 1.6 and stays empty.
        const float d = std::fabs(nx) + std::fabs(ny);
        return d <= 1.0f ? int(d * float(param > 0 ? param : 3)) : -1;
    }
    // The half width grows with the row: in a 5 x 5 block row 0 allows less than 0.5 from the
    // centre, so one cell, and row 4 less than 2.5, so all five.
    if (name == "pyramid")
        return std::fabs(float(c) - cc) < float(r + 1) / float(rows) * (cc + 0.5f) ? r : -1;
    if (name == "rings")
        return ring;
    if (name == "frame")
        return ring % 2 == 0 ? ring / 2 : -1;
    if (name == "columns")
        return c % 2 == 0 ? c / 2 : -1;
    if (name == "stripes")
        return r % 2 == 0 ? r / 2 : -1;
    if (name == "cross") {
        // With param 0 an odd number of rows gives a bar one row thick and an even number gives
        // two, since both middle rows lie 0.5 from rc.
        const bool across = std::fabs(float(r) - rc) <= 0.5f + float(param);
        const bool along = std::fabs(float(c) - cc) <= 0.5f + float(param);
        return across && along ? 0 : across || along ? 1 : -1;
    }
    if (name == "zigzag" || name == "wave") {
        const int amplitude = std::max(rows - band, 0);
        int z = 0;
        // A triangle wave: 5 rows and a band of 2 give amplitude 3, so z runs 0, 1, 2, 3, 2, 1 and
        // repeats. Amplitude 0 is kept out because it would divide by zero; z then stays 0.
        if (name == "zigzag" && amplitude > 0) {
            const int phase = c % (2 * amplitude);
            z = phase <= amplitude ? phase : 2 * amplitude - phase;
        } else if (name == "wave") {
            // One full sine over the block's width, shifted and scaled to lie between 0 and the
            // amplitude.
            z = int(std::lround(float(amplitude) / 2.0f * (1.0f + std::sin(float(c) * 2.0f * k_pi / float(cols)))));
        }
        return r >= z && r < z + band ? r - z : -1;
    }
    if (name == "arch") {
        // Height of the cell's centre above the block's near edge as a share of its depth: with 4
        // rows, 0.875 in row 0 and 0.125 in row 3. The arch therefore stands on the near edge, and
        // its slots are 0 and 1.
        const float up = (float(rows) - float(r) - 0.5f) / float(rows);
        const float d = std::sqrt(nx * nx + up * up);
        return d <= 1.0f && d >= 0.55f ? int((d - 0.55f) * 4.0f) : -1;
    }
    if (name == "circle") {
        const float d = std::sqrt(nx * nx + ny * ny);
        // 2.99 rather than 3 keeps d = 1 in slot 2.
        return d <= 1.0f ? int(d * 2.99f) : -1;
    }
    // Groups of 2 x 2 cells with one empty column or row between them; all cells of a group share
    // a slot.
    if (name == "islands")
        return c % 3 < 2 && r % 3 < 2 ? c / 3 + r / 3 : -1;
    if (name == "scatter") {
        const unsigned h = cell_hash(c, r, seed);
        // The param is the percentage of cells to fill, 55 by default. The slot comes from higher
        // bits of the same hash.
        return int(h % 100u) < (param > 0 ? param : 55) ? int((h >> 8) % 4u) : -1;
    }
    if (name == "x") {
        // Scales columns to rows so that the diagonals run from corner to corner in a block that
        // is not square. A single column would divide by zero.
        const float scale = cols > 1 ? float(rows - 1) / float(cols - 1) : 1.0f;
        const float dc = std::fabs(float(c) - cc) * scale, dr = std::fabs(float(r) - rc);
        return std::fabs(dc - dr) < 0.75f ? (dr < 1.5f ? 0 : 1) : -1;
    }
    // steps: a staircase rising to the right, or to the left with param 1.
    const int column = param == 1 ? cols - 1 - c : c;
    // The shares compared are multiplied out: in a 4 x 4 block row 0 needs column + 1 >= 4, so one
    // cell, and row 3 needs >= 1, so the whole row. A name not matched above also ends here.
    return float(column + 1) * float(rows) >= float(rows - r) * float(cols) ? r : -1;
}

// m_slot is the cell's group within the pattern; lay_out_block uses it to choose a palette colour.
struct cell {
    int m_slot;
    int m_row;
    std::string m_type;
};

// The occupied cells of a block, by (column, row).
std::vector<std::pair<std::pair<int, int>, cell>> block_cells(const block_spec& b, unsigned seed)
{
    std::vector<std::pair<std::pair<int, int>, cell>> out;
    for (int r = 0; r < b.m_rows; ++r) {
        for (int c = 0; c < b.m_cols; ++c) {
            // A drawn grid takes precedence over the pattern and must have at least m_rows rows.
            // Short rows count as empty at their end, a character absent from the legend throws,
            // and the row serves as slot.
            if (!b.m_grid.empty()) {
                const std::string& row = b.m_grid[std::size_t(r)];
                if (std::size_t(c) < row.size() && row[std::size_t(c)] != '.')
                    out.push_back({{c, r}, {r, r, b.m_legend.at(row[std::size_t(c)])}});
                continue;
            }
            const int slot = pattern_slot(b.m_pattern, c, r, b.m_cols, b.m_rows, b.m_param, seed);
            // Slots wrap round the list of types, which must not be empty here: slot 5 with 3
            // types takes type 2.
            if (slot >= 0)
                out.push_back({{c, r}, {slot, r, b.m_types[std::size_t(slot) % b.m_types.size()]}});
        }
    }
    return out;
}

object_desc object(std::int32_t kind, const std::string& mesh, const std::string& material,
                   const std::string& texture, vector2 at, float height, float angle = 0.0f,
                   d3dx::vector3 scale = {1.0f, 1.0f, 1.0f})
{
    object_desc o;
    o.m_kind = kind;
    o.m_placement.m_rotation = yaw(angle);
    o.m_placement.m_translation = {at.x, height, at.y};
    o.m_placement.m_scale = scale;
    o.m_mesh_name = wide(mesh);
    o.m_material_name = wide(material);
    o.m_texture_name = wide(texture);
    return o;
}

object_desc effect(const std::string& name, vector2 at, float height)
{
    object_desc o;
    o.m_kind = 4;
    o.m_placement.m_translation = {at.x, height, at.y};
    o.m_effect_name = wide(name);
    return o;
}

// Adds the bricks of one block and the shadow under them.
void lay_out_block(const level_script& script, const level_spec& level, const block_spec& b,
                   const std::vector<vector2>& poly, unsigned seed, std::vector<vask::oriented_box>& placed,
                   arena_desc& desc)
{
    // Marks where this block's own bricks begin, so that they are not tested against each other.
    const std::size_t earlier = placed.size();
    // A negative m_top asks for the default, 3 units below the outline's height: 21 for a height
    // of 24.
    const float top = b.m_top >= 0.0f ? b.m_top : level.m_outline.m_height - 3.0f;
    // The top is the centre line of row 0 before turning; the block turns about its middle, so
    // with 5 rows the centre lies two pitches lower.
    const vector2 centre{b.m_x, top - float(b.m_rows - 1) / 2.0f * k_cell_pitch_y};
    const float angle = b.m_angle * k_pi / 180.0f;
    vector2 low{1e9f, 1e9f}, high{-1e9f, -1e9f};
    bool any = false;
    for (const auto& [at, c] : block_cells(b, seed)) {
        const vector2 local{(float(at.first) - float(b.m_cols - 1) / 2.0f) * k_cell_pitch_x,
                            -(float(at.second) - float(b.m_rows - 1) / 2.0f) * k_cell_pitch_y};
        const vector2 turned = rotate(local, angle);
        const vector2 world{centre.x + turned.x, centre.y + turned.y};
        // The span is made anew for each cell because push_back below may move the vector's
        // storage.
        if (!fits(poly, world, angle) || taken(std::span(placed).first(earlier), world, angle))
            continue;
        placed.push_back(footprint(world, angle));
        any = true;
        // The extent is kept in the block's unturned axes and grows only with cells that got a
        // brick, so the shadow ignores rejected ones.
        low = {std::min(low.x, local.x), std::min(low.y, local.y)};
        high = {std::max(high.x, local.x), std::max(high.y, local.y)};
        const brick_look& look = script.m_bricks.at(c.m_type);
        std::string texture = look.m_texture;
        // An asterisk stands for a colour of the level's palette, chosen by slot and wrapping
        // round when there are more slots than colours.
        if (texture == "*") {
            const auto& colours = script.m_palettes.at(level.m_palette);
            texture = colours[std::size_t(c.m_slot) % colours.size()];
        }
        // Layers share one footprint. The half in the height puts the lowest brick's underside at
        // 0 and each further one exactly on the last.
        for (int layer = 0; layer < b.m_layers; ++layer) {
            brick_desc brick;
            brick.m_class_name = wide(c.m_type);
            brick.m_placement.m_rotation = yaw(angle);
            brick.m_placement.m_translation = {world.x, k_brick_height * (0.5f + float(layer)), world.y};
            brick.m_bounds = {{-k_brick_width / 2.0f, -k_brick_height / 2.0f, -k_brick_depth / 2.0f},
                              {k_brick_width / 2.0f, k_brick_height / 2.0f, k_brick_depth / 2.0f}};
            brick.m_mesh_name = wide(look.m_mesh);
            brick.m_material_name = wide(look.m_material);
            brick.m_texture_name = wide(texture);
            desc.m_bricks.push_back(brick);
        }
    }
    if (!any || !b.m_shadow)
        return;
    // The plane is scaled after it is turned, so a turned shadow stays square.
    const vector2 size{high.x - low.x + k_brick_width + 1.2f, high.y - low.y + k_brick_depth + 1.2f};
    const vector2 mid = rotate({(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f}, angle);
    const d3dx::vector3 scale =
        angle == 0.0f ? d3dx::vector3{size.x, 1.0f, size.y}
                      : d3dx::vector3{std::max(size.x, size.y), 1.0f, std::max(size.x, size.y)};
    desc.m_objects.push_back(object(5, "misc/identity_plane", "surrounding.shadow", "surround/block_shadow",
                                    {centre.x + mid.x, centre.y + mid.y}, 0.02f, angle, scale));
}

float distance_to_segment(vector2 p, vector2 a, vector2 b)
{
    const vector2 d{b.x - a.x, b.y - a.y};
    const float len2 = d.x * d.x + d.y * d.y;
    // Clamping keeps the nearest point on the segment; one of zero length is treated as the point
    // a.
    const float t = len2 > 0.0f ? std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0f, 1.0f) : 0.0f;
    const float dx = p.x - a.x - t * d.x, dy = p.y - a.y - t * d.y;
    return std::sqrt(dx * dx + dy * dy);
}

float distance_to_outline(const std::vector<vector2>& poly, vector2 p)
{
    float best = 1e9f;
    for (std::size_t i = 0; i < poly.size(); ++i)
        best = std::min(best, distance_to_segment(p, poly[i], poly[(i + 1) % poly.size()]));
    return best;
}

// Floor, wall tiles along every edge but the open bottom one, posts and lamps at the
// corners, decoration around the field, the scene's pool and its effect.
void lay_out_surroundings(const scene_set& scene, const std::vector<vector2>& poly, float height, unsigned seed,
                          arena_desc& desc)
{
    desc.m_objects.push_back(object(2, "surround/floor", "surrounding.solid", scene.m_floor, {0.0f, height / 2.0f},
                                    0.0f));
    // Stops before the edge from the last point back to the first, which is the open bottom. This
    // relies on the order make_outline gives: from the bottom left over the top to the bottom
    // right.
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
        const vector2 a = poly[i], b = poly[i + 1];
        const vector2 d{b.x - a.x, b.y - a.y};
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        const float angle = std::atan2(d.y, d.x);
        // One tile per 2 units, rounded up, with 0.01 off so that rounding noise adds no extra
        // tile: length 24 gives 12 tiles, length 5 gives 3 that sit closer together.
        const int tiles = std::max(1, int(std::ceil(len / 2.0f - 0.01f)));
        for (int k = 0; k < tiles; ++k) {
            const float t = (float(k) + 0.5f) / float(tiles);
            desc.m_objects.push_back(object(2, "surround/wall_tile", "surrounding.solid", scene.m_wall,
                                            {a.x + d.x * t, a.y + d.y * t}, 0.0f, angle));
        }
    }
    for (std::size_t i = 0; i < poly.size(); ++i) {
        desc.m_objects.push_back(object(7, "surround/post", "surrounding.solid", scene.m_post, poly[i], 0.0f));
        // Lamps go to points with an odd index above the open edge: a "rect" outline has one, at
        // its far left corner.
        if (!scene.m_lamp.empty() && poly[i].y > 0.0f && i % 2 == 1)
            desc.m_objects.push_back(effect(scene.m_lamp, poly[i], 1.8f));
    }
    float min_x = 0.0f, max_x = 0.0f, max_y = 0.0f;
    for (const vector2& p : poly) {
        min_x = std::min(min_x, p.x);
        max_x = std::max(max_x, p.x);
        max_y = std::max(max_y, p.y);
    }
    level_random random(seed);
    std::vector<vector2> placed;
    // The limit on tries ends the search when there is little room; the level then has fewer than
    // 12 decorations.
    for (int tries = 0; tries < 400 && placed.size() < 12; ++tries) {
        // Braces evaluate from left to right, so x always takes the first random number.
        // Reordering the draws in this loop would change the scenery of existing levels.
        const vector2 p{random.uniform(min_x - 12.0f, max_x + 12.0f), random.uniform(2.0f, max_y + 10.0f)};
        if (inside_polygon(poly, p) || distance_to_outline(poly, p) < 3.0f)
            continue;
        const bool crowded = std::any_of(placed.begin(), placed.end(), [&](vector2 q) {
            // Compared as squares: decorations keep at least 4 units between their centres.
            return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) < 16.0f;
        });
        if (crowded)
            continue;
        const auto& [mesh, texture] = scene.m_decor[placed.size() % scene.m_decor.size()];
        const float size = random.uniform(0.8f, 1.5f);
        desc.m_objects.push_back(object(7, mesh, "surrounding.solid", texture, p, 0.0f,
                                        random.uniform(-k_pi, k_pi), {size, size, size}));
        placed.push_back(p);
    }
    if (!scene.m_pool_material.empty()) {
        desc.m_objects.push_back(object(2, "misc/identity_plane", scene.m_pool_material, scene.m_pool_texture,
                                        {0.0f, max_y + 6.0f}, 0.05f, 0.0f, {max_x - min_x + 8.0f, 1.0f, 8.0f}));
    }
    if (!scene.m_ambient.empty())
        desc.m_objects.push_back(effect(scene.m_ambient, {0.0f, height / 2.0f}, 2.0f));
}

}  // namespace

// Describes the left half only and mirrors it, which makes the outline symmetric about x = 0 and
// orders its points from the bottom left round to the bottom right.
wall_outline make_outline(const outline_spec& shape_desc)
{
    const float w = shape_desc.m_half_width, h = shape_desc.m_height, d = shape_desc.m_depth;
    std::vector<vector2> left;  // the left half from the bottom up to the middle of the top
    const std::string& s = shape_desc.m_shape;
    if (s == "rect") {
        left = {{-w, 0}, {-w, h}};
    } else if (s == "chamfer") {
        left = {{-w, 0}, {-w, h - d}, {-w + d, h}};
    } else if (s == "roof") {
        left = {{-w, 0}, {-w, h - d}, {0, h}};
    } else if (s == "bay") {
        // The widening starts at a fixed height of 8, so this shape needs a height above 8 + d.
        left = {{-w, 0}, {-w, 8}, {-w - d, 8 + d}, {-w - d, h}};
    } else if (s == "waist") {
        left = {{-w, 0}, {-w, h * 0.45f}, {-w + d, h * 0.55f}, {-w, h * 0.65f}, {-w, h}};
    } else if (s == "notch") {
        left = {{-w, 0}, {-w, h}, {-d, h}, {-d / 2.0f, h - d}};
    } else if (s == "arch") {
        left = {{-w, 0}};
        for (int i = 0; i < 4; ++i) {
            // The angles are 180, 157.5, 135 and 112.5 degrees; the top at 90 is left out, so a
            // short level edge joins the two halves.
            const float a = k_pi - float(i) * k_pi / 8.0f;
            left.push_back({w * std::cos(a), h - d + d * std::sin(a)});
        }
    } else {
        left = {{-w, 0}, {-w, h - d}, {-w / 2.0f, h - d}, {-w / 2.0f, h}};
    }
    // Mirror to the right half; a point on the centre line is kept once.
    wall_outline outline;
    outline.m_points = left;
    // "rect" mirrors both its points and gets 4 in all; "roof" ends on the centre line, so its 3
    // points become 5 rather than 6.
    const bool apex = left.back().x == 0.0f;
    for (std::size_t i = left.size() - (apex ? 1 : 0); i-- > 0;)
        outline.m_points.push_back({-left[i].x, left[i].y});
    return outline;
}

arena_desc lay_out_level(const level_script& script, const level_spec& level, unsigned seed)
{
    arena_desc desc;
    desc.m_outlines.push_back(make_outline(level.m_outline));
    // Refers into desc.m_outlines, so no outline may be added while poly is in use.
    const std::vector<vector2>& poly = desc.m_outlines.front().m_points;
    unsigned block_seed = seed;
    std::vector<vask::oriented_box> placed;
    // Each block gets a seed of its own, so that two "scatter" blocks of the same size differ.
    // With seed 10 the first block gets 11 * 7919 = 87109.
    for (const block_spec& b : level.m_blocks)
        lay_out_block(script, level, b, poly, ++block_seed * 7919u, placed, desc);
    // A level without blocks is accepted; one whose blocks all fail to place a brick is an error.
    if (!level.m_blocks.empty() && desc.m_bricks.empty())
        throw layout_error(level.m_name + ": no brick of its blocks fits inside its walls");
    // Each layer of a stack counts as a brick of its own.
    if (desc.m_bricks.size() > k_max_bricks)
        throw layout_error(level.m_name + ": " + std::to_string(desc.m_bricks.size()) + " bricks, more than " +
                           std::to_string(k_max_bricks));
    lay_out_surroundings(script.m_scenes.at(level.m_scene), poly, level.m_outline.m_height, seed, desc);
    return desc;
}
