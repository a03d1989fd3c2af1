/*
 * Builds the program's named textures and sky cube from code, as lists of recipes that pair a name
 * with a function painting a canvas when it is called. The painters end in paint, which asks a
 * colour function for the value at each texel centre; they differ in how they mix noise, cell
 * patterns and signed distances there. Bricks share brick_panel, the surroundings share
 * surface_texel driven by tables of looks, icons share one gem with a glyph on top, and most
 * particles share particle_sprite. make_texture_recipes gathers them all, and texture_recipes and
 * cube_recipes build their list on the first call and hand out a reference to it afterwards. Seeds
 * are written into the code, and the painters share no changing state, so recipes may run in any
 * order.
 */
#include "tools/texture_gen/textures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "tools/texture_gen/noise.h"
#include "tools/texture_gen/shapes.h"

namespace texture_gen {
namespace {

constexpr float k_pi = std::numbers::pi_v<float>;

// Paints every texel from its centre in 0..1 (u across, v down).
canvas paint(int width, int height, const std::function<colour(float, float)>& texel)
{
    canvas c(width, height);
    // Sampling at centres keeps u and v strictly between 0 and 1: a width of 4 gives 0.125, 0.375,
    // 0.625 and 0.875. Painters rely on this when they turn u * width back into a texel index or
    // into a cell number.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            c.at(x, y) = texel((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
    }
    return c;
}

// ---- Bricks -------------------------------------------------------------------

// A bevelled panel: light from the top left on the rim, a groove inside it, a
// grain of noise on the face and a soft sheen; `face` colours the inner area.
canvas brick_panel(const std::function<colour(float, float)>& face, std::uint32_t seed, float rim_alpha = 1.0f)
{
    // The panel is twice as wide as high, and x, y and the bevel below are in texels. The grain
    // uses 8 by 4 noise units for the same reason: both come to 16 texels, so the grain is not
    // stretched.
    constexpr int w = 128;
    constexpr int h = 64;
    constexpr float bevel = 7.0f;
    return paint(w, h, [&](float u, float v) {
        const float x = u * w;
        const float y = v * h;
        const float left = x;
        const float right = w - x;
        const float top = y;
        const float bottom = h - y;
        const float edge = std::min({left, right, top, bottom});
        colour c = face(u, v);
        const float grain = (fbm(u * 8.0f, v * 4.0f, 8, 4, seed) - 0.5f) * 0.16f;
        // The face is slightly brighter towards the top: the last term runs from about +0.07 at v
        // = 0 to -0.07 at v = 1.
        float light = 1.0f + grain + (0.5f - v) * 0.14f;
        // On the rim the light is replaced, not multiplied, so grain does not show there. With t
        // going from 0 at the outer edge to 1 at the face, the lit sides fall from 1.45 to 1.05
        // and the dark sides rise from 0.55 to 0.95.
        if (edge < bevel) {
            const float t = edge / bevel;
            // The nearer of the left and top edges is weighed against the nearer of the right and
            // bottom ones, which splits the rim along the corner diagonals. A tie counts as lit.
            const bool lit = std::min(left, top) <= std::min(right, bottom);
            light = lit ? 1.45f - 0.4f * t : 0.55f + 0.4f * t;
            // Only raises the alpha, so an opaque face stays opaque while the glass, at 0.42, gets
            // a denser rim of 0.85.
            c.m_a = std::max(c.m_a, rim_alpha);
        } else if (edge < bevel + 2.5f) {
            light *= 0.8f;
        }
        // A diagonal streak that peaks where 0.9u + 0.5v = 0.35, for example at u = v = 0.25. It
        // is added after the scaling, equally to the three channels, so it looks white on any
        // brick colour and is not dimmed by the groove or the dark rim.
        const float sheen = std::exp(-std::pow((u * 0.9f + v * 0.5f - 0.35f) * 7.0f, 2.0f)) * 0.18f;
        c = scale(c, light);
        c.m_r += sheen;
        c.m_g += sheen;
        c.m_b += sheen;
        return c;
    });
}

canvas plain_brick(std::uint32_t rgb, std::uint32_t seed)
{
    // Converted once for the whole panel. Capturing it by reference is enough, because brick_panel
    // finishes painting before it returns.
    const colour base = hex(rgb);
    return brick_panel([&](float, float) { return base; }, seed);
}

// Rivets in the four corners of a panel painted by `inner`.
colour with_rivets(colour c, float u, float v, colour rivet)
{
    // Distances are measured in panel heights, with u doubled to match the 2:1 shape; otherwise
    // the rivets would come out as ellipses. The radius of 0.075 is 4.8 texels, and the centres
    // lie about 15 texels from the sides, so the discs clear the rim and groove that brick_panel
    // lays over the outer 9.5 texels.
    for (const point centre : {point{0.12f, 0.25f}, point{0.88f, 0.25f}, point{0.12f, 0.75f}, point{0.88f, 0.75f}}) {
        const float d = sd_circle({u * 2.0f, v}, {centre.m_x * 2.0f, centre.m_y}, 0.075f);
        if (d < 0.0f) {
            // Brighter towards the upper left: 0.05 up and 0.05 left of the centre gives 1.15 +
            // 0.1 * 4 = 1.55, which the clamp brings down to 1.5.
            const float shade = 1.15f - ((u - centre.m_x) * 2.0f + (v - centre.m_y)) * 4.0f;
            return scale(rivet, std::clamp(shade, 0.5f, 1.5f));
        }
        // Darkens a ring 0.02 wide round the rivet, a little over one texel, so that it seems to
        // sit in the face.
        if (d < 0.02f)
            c = scale(c, 0.6f);
    }
    return c;
}

// Rough stone made of cells, one tone per cell from a hash of its id. The distance to the second
// nearest cell point minus that to the nearest drops to zero on the border between two cells, so a
// small difference marks the cracks; the other cell patterns below use the same test.
canvas tough_brick()
{
    return brick_panel(
        [](float u, float v) {
            const cell_distance cd = cellular(u * 6.0f, v * 3.0f, 6, 31);
            colour c = mix(hex(0x7a2e22), hex(0x9c4a30), hash01(std::int32_t(cd.m_cell), 0, 5));
            if (cd.m_second - cd.m_nearest < 0.06f)
                c = scale(c, 0.45f);
            return with_rivets(c, u, v, hex(0xb0a89a));
        },
        11);
}

canvas metal_brick()
{
    return brick_panel(
        [](float u, float v) {
            // Two noise units across but 48 down make each one 64 texels long and little more than
            // one texel high, which reads as brushed metal.
            const float streak = fbm(u * 2.0f, v * 48.0f, 2, 3, 71);
            const colour c = mix(hex(0x858e9a), hex(0xc4ccd6), streak);
            return with_rivets(c, u, v, hex(0xdde2ea));
        },
        13);
}

// The face is translucent, so the reflection has to raise alpha as well as whiten: at its peak
// alpha is 0.42 + 0.35 = 0.77, still under the 0.85 of the rim.
canvas glass_brick()
{
    return brick_panel(
        [](float u, float v) {
            colour c = hex(0xb8ecff, 0.42f);
            const float band = std::exp(-std::pow((u - v * 0.6f - 0.25f) * 9.0f, 2.0f));
            c.m_a += band * 0.35f;
            // The white carries the alpha just computed, so this blend changes the colour only.
            return mix(c, hex(0xffffff, c.m_a), band * 0.6f);
        },
        17, 0.85f);
}

canvas gold_brick()
{
    return brick_panel(
        [](float u, float v) {
            const float t = 0.5f + 0.5f * std::sin((u * 1.3f + v * 0.8f) * 2.0f * k_pi);
            return mix(hex(0xb8841c), hex(0xffe07a), t * 0.8f);
        },
        19);
}

canvas spinner_brick()
{
    return brick_panel(
        [](float u, float v) {
            // Doubling u puts both axes in panel heights, so the stripes run at 45 degrees. The
            // sum spans 0 to 12, which gives twelve pairs of stripes counted from corner to
            // corner.
            const float s = std::fmod((u * 2.0f + v) * 4.0f, 1.0f);
            return s < 0.5f ? hex(0xe04a9a) : hex(0xf4eef8);
        },
        23);
}

canvas animated_brick()
{
    return brick_panel(
        [](float u, float v) {
            // The radius is in panel heights, so the rings are round. The cosine repeats every 2
            // pi / 26, about 0.24 or 15 texels, and the sixth power thins each crest to a narrow
            // line.
            const float r = std::hypot((u - 0.5f) * 2.0f, v - 0.5f);
            const float ring = std::pow(0.5f + 0.5f * std::cos(r * 26.0f), 6.0f);
            return mix(hex(0x4a2aa8), hex(0x7ff8ff), ring * 0.75f);
        },
        29);
}

// ---- Ground, walls and stone of the surroundings -------------------------------

enum class pattern { grass, ripples, ice, stones, tiles, lava, caustics, panels, masonry, wood, flutes, strata,
                     crystal, leaves, strands };

// The look of one surface, filled by position in the tables below, so the order of the fields
// matters. What the accent colours depends on the pattern; ripples, wood, leaves and strands do
// not read it, and their rows pass black.
struct surface {
    pattern m_pattern;
    colour m_dark;
    colour m_light;
    colour m_accent;
    // Number of pattern cells across the texture, also handed to the noise as its period. Some
    // patterns multiply it by 1.5 or alternate from cell to cell, and these need an even value to
    // meet at the seam.
    int m_scale;
    std::uint32_t m_seed;
    // Last and defaulted, so that opaque surfaces can leave it out; only the pools set it.
    float m_alpha = 1.0f;
};

// One texel of a tileable surface: every pattern repeats across u and v.
colour surface_texel(const surface& s, float u, float v)
{
    // x and y count cells from 0 to n in both directions whatever the texture's shape, so on a
    // canvas that is not square the cells are stretched with it.
    const int n = s.m_scale;
    const float x = u * float(n);
    const float y = v * float(n);
    // Shared by the patterns as the plain blend of dark and light, or to bend lines and vary
    // brightness. The cell lookups below add their own offset to the seed so that cells do not
    // follow this noise.
    const float detail = fbm(x, y, n, 5, s.m_seed);
    colour c = mix(s.m_dark, s.m_light, detail);
    switch (s.m_pattern) {
    case pattern::grass: {
        // On a 256 by 256 floor this gives each texel its own value, and so a brightness between
        // 0.85 and 1.15.
        const float blades = hash01(std::int32_t(u * 256.0f), std::int32_t(v * 256.0f), s.m_seed);
        c = scale(c, 0.85f + 0.3f * blades);
        const cell_distance cd = cellular(x * 2.0f, y * 2.0f, n * 2, s.m_seed + 3);
        // Flowers: the small radius leaves a dot round a cell's point, and the remainder test
        // keeps only the cells whose id divides by nine.
        if (cd.m_nearest < 0.07f && cd.m_cell % 9 == 0)
            c = s.m_accent;
        break;
    }
    case pattern::ripples: {
        // There are 1.5n waves down the texture, so n = 6 gives nine. An odd n would end on half a
        // wave and show a step where the texture repeats. The noise shifts the phase by up to two
        // and a half waves, which makes the ridges wander.
        const float wave = 0.5f + 0.5f * std::sin((v * float(n) * 1.5f + detail * 2.5f) * 2.0f * k_pi);
        c = scale(mix(s.m_dark, s.m_light, 0.35f + 0.5f * wave), 0.9f + 0.2f * detail);
        break;
    }
    case pattern::ice: {
        const cell_distance cd = cellular(x, y, n, s.m_seed + 5);
        // Lightest at a cell's point and darker away from it, before the cracks are drawn over.
        c = mix(s.m_light, s.m_dark, cd.m_nearest * 0.8f);
        if (cd.m_second - cd.m_nearest < 0.035f)
            c = mix(c, s.m_accent, 0.8f);
        break;
    }
    case pattern::stones: {
        const cell_distance cd = cellular(x, y, n, s.m_seed + 7);
        // Keeping the low 16 bits of the id makes the signed value non-negative. The tone is
        // constant over a cell, so each stone has one shade.
        const float tone = hash01(std::int32_t(cd.m_cell & 0xFFFF), 1, s.m_seed);
        c = scale(mix(s.m_dark, s.m_light, 0.3f + 0.6f * tone), 0.85f + 0.3f * detail);
        const float gap = cd.m_second - cd.m_nearest;
        // Fades into the joint colour rather than cutting: a gap of 0.04 is half stone and half
        // accent, and a gap of zero is all accent.
        if (gap < 0.08f)
            c = mix(s.m_accent, c, gap / 0.08f);
        break;
    }
    case pattern::tiles: {
        const float fx = x - std::floor(x);
        const float fy = y - std::floor(y);
        // The checkerboard needs an even n: with three tiles the last and the first would have the
        // same colour side by side at the seam.
        const bool odd = (int(std::floor(x)) + int(std::floor(y))) % 2 != 0;
        // The twelfth power leaves only the crests of the sine, so the veins are thin lines bent
        // by the noise.
        const float vein = std::pow(std::abs(std::sin((x + y + detail * 3.0f) * k_pi)), 12.0f);
        c = mix(odd ? s.m_dark : s.m_light, s.m_accent, vein * 0.4f);
        // Joint lines follow the distance to the nearest tile edge. With four tiles on 256 texels
        // a tile is 64 wide, so 0.03 is nearly two texels on each side.
        if (std::min({fx, fy, 1.0f - fx, 1.0f - fy}) < 0.03f)
            c = scale(s.m_accent, 0.6f);
        break;
    }
    case pattern::lava: {
        const cell_distance cd = cellular(x, y, n, s.m_seed + 9);
        const float gap = cd.m_second - cd.m_nearest;
        c = scale(mix(s.m_dark, s.m_light, detail * 0.7f), 0.8f + 0.3f * cd.m_nearest);
        // The glow is full in the cracks and dies off quickly: at a gap of 0.1 it is exp(-2.8),
        // about 0.06.
        const float glow = std::exp(-gap * 28.0f);
        c = mix(c, s.m_accent, glow);
        break;
    }
    case pattern::caustics: {
        // The period has to be a whole number equal to the span of the coordinates. With n = 4
        // both are 6; an odd n would span a half cell more or less than the rounded period.
        const cell_distance cd = cellular(x * 1.5f, y * 1.5f, int(float(n) * 1.5f + 0.5f), s.m_seed + 11);
        const float line = std::exp(-(cd.m_second - cd.m_nearest) * 14.0f);
        c = mix(c, s.m_accent, line * 0.7f);
        // Bright lines are also denser, closing half of the remaining transparency: a base of 0.6
        // rises to 0.6 + 0.4 * 0.5 = 0.8 on a full line. The case returns at once because the
        // shared ending would overwrite this alpha.
        c.m_a = s.m_alpha + line * (1.0f - s.m_alpha) * 0.5f;
        return c;
    }
    case pattern::panels: {
        const float fx = x - std::floor(x);
        const float fy = y - std::floor(y);
        const float edge = std::min({fx, fy, 1.0f - fx, 1.0f - fy});
        // The hash of the panel's row and column adds a shift of up to 0.2, so neighbouring panels
        // differ in tone.
        c = mix(s.m_dark, s.m_light, 0.4f + 0.25f * detail + 0.2f * hash01(int(std::floor(x)), int(std::floor(y)), s.m_seed));
        // Order matters: the outer 0.025 is the dark seam, and only what it leaves, up to 0.05,
        // becomes the bright lip.
        if (edge < 0.025f)
            c = scale(s.m_dark, 0.5f);
        else if (edge < 0.05f)
            c = scale(c, 1.3f);
        if (sd_circle({fx, fy}, {0.5f, 0.5f}, 0.05f) < 0.0f)
            c = s.m_accent;
        break;
    }
    case pattern::masonry: {
        // Bricks are one cell wide and half a cell high, so there are 2n rows. That number is
        // even, so the half-brick shift of the odd rows still alternates where the texture
        // repeats.
        const float row = std::floor(y * 2.0f);
        const float shift = std::fmod(row, 2.0f) * 0.5f;
        const float bx = x + shift;
        const float fx = bx - std::floor(bx);
        const float fy = y * 2.0f - row;
        const float tone = hash01(int(std::floor(bx)), int(row), s.m_seed);
        c = scale(mix(s.m_dark, s.m_light, 0.35f + 0.5f * tone), 0.85f + 0.3f * detail);
        // fy is stretched to 0..1 over half a cell, so 0.06 there is as thick as 0.03 across: both
        // joints are 0.03 of a cell.
        if (std::min({fx, 1.0f - fx}) < 0.03f || std::min(fy, 1.0f - fy) < 0.06f)
            c = s.m_accent;
        break;
    }
    case pattern::wood: {
        // The wave depends on u, so the grain runs along v; the noise bends it. Three lines per
        // cell keep the count whole for any n.
        const float grain = 0.5f + 0.5f * std::sin((u * float(n) * 3.0f + detail * 4.0f) * 2.0f * k_pi);
        c = mix(s.m_dark, s.m_light, grain * 0.7f + 0.15f);
        break;
    }
    case pattern::flutes: {
        // One rounded flute per cell, darkest where the cosine crosses zero. The absolute value
        // makes the pattern repeat once per cell, so an odd n joins up too.
        const float flute = std::abs(std::cos(u * float(n) * k_pi));
        c = scale(mix(s.m_dark, s.m_light, 0.3f + 0.5f * detail), 0.65f + 0.45f * flute);
        // Four thin bands across the shaft. On a texture 128 high each quarter is 32 rows and only
        // the first has a centre below 0.04, as 0.5 / 32 is 0.016 and 1.5 / 32 is 0.047; each band
        // is thus one row.
        if (std::fmod(v * 4.0f, 1.0f) < 0.04f)
            c = s.m_accent;
        break;
    }
    case pattern::strata: {
        const float band = 0.5f + 0.5f * std::sin((v * float(n) + detail * 1.5f) * 2.0f * k_pi);
        // The eighth power confines the accent to the crests of the bands, where it reaches half
        // strength at most.
        c = mix(mix(s.m_dark, s.m_light, band), s.m_accent, std::pow(band, 8.0f) * 0.5f);
        c = scale(c, 0.85f + 0.3f * detail);
        break;
    }
    case pattern::crystal: {
        // Halving y makes the cells twice as tall as wide, like upright crystals.
        const cell_distance cd = cellular(x, y * 0.5f, n, s.m_seed + 13);
        const float facet = hash01(std::int32_t(cd.m_cell & 0xFFFF), 2, s.m_seed);
        c = mix(s.m_dark, s.m_light, 0.25f + 0.75f * facet);
        if (cd.m_second - cd.m_nearest < 0.05f)
            c = mix(c, s.m_accent, 0.9f);
        break;
    }
    case pattern::leaves: {
        // The texture is split by height: foliage in the upper 55 percent, bark below. On 128 rows
        // the bark starts at row 70. Its colours are fixed here and do not come from the surface.
        if (v < 0.55f) {
            const cell_distance cd = cellular(x * 2.0f, y * 2.0f, n * 2, s.m_seed + 15);
            c = scale(mix(s.m_dark, s.m_light, 1.0f - cd.m_nearest), 0.8f + 0.4f * detail);
        } else {
            const float grain = 0.5f + 0.5f * std::sin((u * 24.0f + detail * 3.0f) * 2.0f * k_pi);
            c = mix(hex(0x4a3220), hex(0x7a5838), grain);
        }
        break;
    }
    case pattern::strands: {
        // A power below one broadens the bright part of each strand and leaves narrow dark gaps.
        const float strand = std::pow(std::abs(std::sin((u * float(n) + detail * 0.8f) * k_pi)), 0.6f);
        c = mix(s.m_dark, s.m_light, strand * (0.6f + 0.4f * detail));
        break;
    }
    }
    // Blends and scalings above may have touched alpha, so it is set once here for the patterns
    // that end in a break.
    c.m_a = s.m_alpha;
    return c;
}

canvas surface_texture(const surface& s, int width, int height)
{
    return paint(width, height, [&](float u, float v) { return surface_texel(s, u, v); });
}

// The scenes: floor, wall and post of each.
struct scene_look {
    // Points to a string literal, so copies of the struct can share it. It becomes part of the
    // texture's name.
    const char* m_name;
    surface m_floor;
    surface m_wall;
    surface m_post;
};

// A row named meadow yields surround/meadow_floor, surround/meadow_wall and surround/meadow_post,
// so renaming a row renames three textures. The surfaces must stay in the order floor, wall, post.
// Rows have their own seeds so that two surfaces with the same pattern do not show the same noise.
std::vector<scene_look> scene_looks()
{
    using p = pattern;
    return {
        {"meadow", {p::grass, hex(0x356a24), hex(0x7aac3c), hex(0xf4e060), 6, 101},
         {p::masonry, hex(0x6c6e62), hex(0x9ea08a), hex(0x4a5a34), 4, 102},
         {p::wood, hex(0x5a3a22), hex(0x9a6c40), hex(0x000000), 2, 103}},
        {"desert", {p::ripples, hex(0xb88e52), hex(0xecd08e), hex(0x000000), 6, 111},
         {p::strata, hex(0xa0623a), hex(0xdca66a), hex(0xf4dcae), 6, 112},
         {p::flutes, hex(0xb08458), hex(0xe2c08a), hex(0x7a5838), 6, 113}},
        {"glacier", {p::ice, hex(0x8ab8d8), hex(0xeef8ff), hex(0xffffff), 5, 121},
         {p::masonry, hex(0xa8c8e0), hex(0xe8f4fc), hex(0x7a9ab8), 3, 122},
         {p::strands, hex(0x8cc0e0), hex(0xf0faff), hex(0x000000), 4, 123}},
        {"cavern", {p::stones, hex(0x3a3440), hex(0x6e6478), hex(0x1a161e), 6, 131},
         {p::strata, hex(0x2e2a36), hex(0x5a5268), hex(0x58d8e8), 5, 132},
         {p::stones, hex(0x443c4c), hex(0x746a80), hex(0x201c26), 3, 133}},
        {"temple", {p::tiles, hex(0x2e3e66), hex(0xe8e0cc), hex(0xc8a44a), 4, 141},
         {p::masonry, hex(0xc8b890), hex(0xece0c0), hex(0x9a7a3a), 3, 142},
         {p::flutes, hex(0xd0c8b4), hex(0xf4f0e4), hex(0xc8a44a), 8, 143}},
        {"volcano", {p::lava, hex(0x1a1416), hex(0x3e3434), hex(0xff7a1a), 5, 151},
         {p::strata, hex(0x221a1a), hex(0x4a3a36), hex(0xff5a10), 6, 152},
         {p::crystal, hex(0x140e16), hex(0x3a2a40), hex(0xff8a30), 3, 153}},
        {"reef", {p::caustics, hex(0xc0a878), hex(0xe8dcb0), hex(0xffffff), 4, 161},
         {p::stones, hex(0xc0587a), hex(0xf29a8a), hex(0x6a2a4a), 7, 162},
         {p::stones, hex(0xb8b0a0), hex(0xe4dccc), hex(0x7a7060), 5, 163}},
        {"orbit", {p::panels, hex(0x2a3040), hex(0x5a6478), hex(0x48e0ff), 4, 171},
         {p::panels, hex(0x343a4c), hex(0x6a7488), hex(0xffb040), 3, 172},
         {p::panels, hex(0x3a4052), hex(0x8a94a8), hex(0x48e0ff), 2, 173}},
    };
}

struct decoration_look {
    const char* m_name;
    surface m_surface;
};

// Unlike the scenes, a row gives one texture, and its name is used whole after surround/.
std::vector<decoration_look> decoration_looks()
{
    using p = pattern;
    return {
        {"meadow_tree", {p::leaves, hex(0x2a5a1e), hex(0x6aa83a), hex(0), 3, 201}},
        {"meadow_rock", {p::stones, hex(0x6a6a64), hex(0xa4a498), hex(0x4a5a34), 3, 202}},
        {"desert_rock", {p::strata, hex(0x9a5a34), hex(0xd49a62), hex(0xf0d0a0), 4, 203}},
        {"desert_column", {p::flutes, hex(0xb88c5c), hex(0xe8c894), hex(0x8a6440), 6, 204}},
        {"ice_crystal", {p::crystal, hex(0x7ab4e0), hex(0xf0fcff), hex(0xffffff), 3, 205}},
        {"glacier_rock", {p::stones, hex(0x5a6a7a), hex(0x9cb0c4), hex(0xe8f4ff), 3, 206}},
        {"cave_crystal", {p::crystal, hex(0x5a2a9a), hex(0xd090ff), hex(0xffe0ff), 3, 207}},
        {"cavern_rock", {p::stones, hex(0x34303a), hex(0x645a6e), hex(0x18141c), 3, 208}},
        {"temple_column", {p::flutes, hex(0xd4ccb8), hex(0xf8f4ea), hex(0xc8a44a), 8, 209}},
        {"temple_lamp", {p::panels, hex(0x7a5a20), hex(0xd4a848), hex(0xfff0a0), 2, 210}},
        {"lava_rock", {p::lava, hex(0x1c1618), hex(0x443a38), hex(0xff6a14), 3, 211}},
        {"obsidian", {p::crystal, hex(0x0e0a12), hex(0x3a2c48), hex(0x9a7ac8), 3, 212}},
        {"coral", {p::stones, hex(0xd0486a), hex(0xffa08a), hex(0x7a2040), 6, 213}},
        {"kelp", {p::strands, hex(0x2a4a1a), hex(0x7a9a2a), hex(0), 5, 214}},
        {"orbit_pylon", {p::panels, hex(0x3a4052), hex(0x9aa4b8), hex(0x48e0ff), 2, 215}},
        {"orbit_beacon", {p::panels, hex(0x2a3040), hex(0x6a7488), hex(0xff3a3a), 2, 216}},
    };
}

struct pool_look {
    const char* m_name;
    surface m_surface;
};

// The last number of a row is the alpha. In the caustics pools it is the value between the lines:
// the pond's 0.7 rises towards 0.85 on them. The other patterns use it evenly.
std::vector<pool_look> pool_looks()
{
    using p = pattern;
    return {
        {"pond", {p::caustics, hex(0x1a5a5a), hex(0x3a8a7a), hex(0xc8fff0), 4, 301, 0.7f}},
        {"ice_pool", {p::ice, hex(0x7ab0d8), hex(0xdaf0ff), hex(0xffffff), 4, 302, 0.65f}},
        {"glow_pool", {p::caustics, hex(0x0a3a4a), hex(0x2aa0b8), hex(0x9affff), 4, 303, 1.0f}},
        {"lava", {p::lava, hex(0x7a1a04), hex(0xd04a0a), hex(0xffd040), 4, 304, 1.0f}},
        {"water", {p::caustics, hex(0x12406a), hex(0x2a78a8), hex(0xd8f4ff), 4, 305, 0.6f}},
        {"energy_field", {p::panels, hex(0x2a0a4a), hex(0x5a2aa0), hex(0xe0a0ff), 6, 306, 1.0f}},
    };
}

// A soft shadow: alpha falls off outside a rounded box of the given half size.
canvas shadow_blob(float half_width, float half_height, float softness)
{
    return paint(64, 64, [&](float u, float v) {
        // The corner radius is the smaller half size, so equal halves give a disc. Alpha is one
        // half on the outline and reaches zero one softness outside it: 0.36 + 0.12 = 0.48 stays
        // within the 0.5 to the border, so the block shadow is not cut off. A new size must keep
        // that sum below 0.5.
        const float d = sd_box({u, v}, {0.5f, 0.5f}, half_width, half_height, std::min(half_width, half_height));
        return colour{0.0f, 0.0f, 0.0f, 1.0f - smoothstep(-softness, softness, d)};
    });
}

// The gloss over a ball: a bright spot up and left of the centre, fading out.
canvas ball_gloss()
{
    return paint(64, 64, [](float u, float v) {
        // The spot falls to 1/e, about 0.37, at a distance of 0.2 from its centre.
        const float spot = std::exp(-std::pow(std::hypot(u - 0.38f, v - 0.34f) * 5.0f, 2.0f));
        return colour{1.0f, 1.0f, 1.0f, spot};
    });
}

// ---- Interface and icons -----------------------------------------------------

// Coverage of a signed distance in texels, for smooth edges.
float coverage(float distance, float texel)
{
    // The distance and the texel must be in the same units, and the texel above zero. A texel
    // centred on the outline gets 0.5, one half a texel inside gets 1 and one half a texel outside
    // gets 0, so the edge is one texel wide.
    return clamp01(0.5f - distance / texel);
}

using glyph = std::function<float(point)>;

// The white glyphs of the power-up icons, in a unit square (y down).
std::map<std::string, glyph> glyphs()
{
    // The helpers that make glyphs capture by value, since the glyphs outlive this function and
    // are copied into the recipes.
    const auto ball = [](point c, float r) { return [=](point p) { return sd_circle(p, c, r); }; };
    // Cuts a bar of half thickness 0.08 out of the shape, then lays one of 0.04 along the same
    // diagonal. The difference leaves a clear gap of 0.04 on both sides, so the slash stays
    // visible over the glyph.
    const auto slashed = [](glyph g) {
        return [=](point p) { return sd_union(sd_subtract(g(p), sd_segment(p, {0.2f, 0.8f}, {0.8f, 0.2f}, 0.08f)),
                                              sd_segment(p, {0.22f, 0.78f}, {0.78f, 0.22f}, 0.04f)); };
    };
    const glyph magnet = [](point p) {
        const float outer = sd_circle(p, {0.5f, 0.45f}, 0.28f);
        const float inner = sd_circle(p, {0.5f, 0.45f}, 0.13f);
        // The box covers y from 0.45 to 0.85 and removes the lower half of the ring. The legs then
        // continue it: they span 0.295 - 0.075 = 0.22 to 0.37 in x, which matches the radii 0.28
        // and 0.13 about 0.5, and start at y = 0.42 to overlap the arch.
        const float arch = sd_subtract(sd_subtract(outer, inner), sd_box(p, {0.5f, 0.65f}, 0.3f, 0.2f));
        return sd_union(arch, sd_union(sd_box(p, {0.295f, 0.585f}, 0.075f, 0.165f), sd_box(p, {0.705f, 0.585f}, 0.075f, 0.165f)));
    };
    const glyph plus = [](point p) {
        return sd_union(sd_box(p, {0.5f, 0.5f}, 0.26f, 0.07f, 0.03f), sd_box(p, {0.5f, 0.5f}, 0.07f, 0.26f, 0.03f));
    };
    const glyph minus = [](point p) { return sd_box(p, {0.5f, 0.5f}, 0.26f, 0.07f, 0.03f); };
    const glyph star = [](point p) { return sd_star(p, {0.5f, 0.52f}, 0.32f, 0.14f, 5); };
    const glyph bolt = [](point p) {
        return sd_union(sd_triangle(p, {0.58f, 0.12f}, {0.3f, 0.55f}, {0.52f, 0.55f}),
                        sd_triangle(p, {0.48f, 0.45f}, {0.7f, 0.45f}, {0.42f, 0.88f}));
    };
    const auto chevrons = [](float direction) {
        return [=](point p) {
            // The strokes are written pointing up, with their tips at the smaller y; a direction
            // of zero or less mirrors the point and so turns them down.
            const float y = direction > 0 ? p.m_y : 1.0f - p.m_y;
            const point q{p.m_x, y};
            // Starts farther away than any shape in the unit square, so the first union simply
            // takes the first stroke.
            float d = 1e9f;
            for (const float top : {0.28f, 0.5f}) {
                d = sd_union(d, sd_segment(q, {0.25f, top + 0.2f}, {0.5f, top}, 0.06f));
                d = sd_union(d, sd_segment(q, {0.75f, top + 0.2f}, {0.5f, top}, 0.06f));
            }
            return d;
        };
    };
    const glyph heart = [](point p) {
        return sd_union(sd_union(sd_circle(p, {0.38f, 0.4f}, 0.15f), sd_circle(p, {0.62f, 0.4f}, 0.15f)),
                        sd_triangle(p, {0.24f, 0.46f}, {0.76f, 0.46f}, {0.5f, 0.8f}));
    };
    const glyph snowflake = [](point p) {
        float d = 1e9f;
        // Three strokes suffice for six arms, because each passes through the centre; they stand
        // 60 degrees apart.
        for (int i = 0; i < 3; ++i) {
            const float a = k_pi * float(i) / 3.0f;
            const point e{0.32f * std::cos(a), 0.32f * std::sin(a)};
            d = sd_union(d, sd_segment(p, {0.5f - e.m_x, 0.5f - e.m_y}, {0.5f + e.m_x, 0.5f + e.m_y}, 0.045f));
        }
        return sd_union(d, sd_circle(p, {0.5f, 0.5f}, 0.08f));
    };
    const glyph spiked = [](point p) { return sd_star(p, {0.5f, 0.5f}, 0.34f, 0.2f, 8); };
    const glyph drops = [](point p) {
        return sd_union(sd_circle(p, {0.5f, 0.56f}, 0.2f), sd_triangle(p, {0.36f, 0.45f}, {0.64f, 0.45f}, {0.5f, 0.14f}));
    };
    const glyph beam = [](point p) {
        return sd_union(sd_box(p, {0.5f, 0.5f}, 0.05f, 0.34f, 0.04f), sd_circle(p, {0.5f, 0.82f}, 0.09f));
    };
    const glyph rocket = [](point p) {
        return sd_union(sd_union(sd_box(p, {0.5f, 0.55f}, 0.1f, 0.2f, 0.04f), sd_triangle(p, {0.4f, 0.36f}, {0.6f, 0.36f}, {0.5f, 0.14f})),
                        sd_triangle(p, {0.28f, 0.82f}, {0.72f, 0.82f}, {0.5f, 0.58f}));
    };
    const glyph bars = [](point p) {
        return sd_union(sd_union(sd_box(p, {0.3f, 0.5f}, 0.06f, 0.28f, 0.03f), sd_box(p, {0.5f, 0.5f}, 0.06f, 0.28f, 0.03f)),
                        sd_box(p, {0.7f, 0.5f}, 0.06f, 0.28f, 0.03f));
    };
    const glyph three_balls = [](point p) {
        return sd_union(sd_union(sd_circle(p, {0.5f, 0.32f}, 0.14f), sd_circle(p, {0.32f, 0.64f}, 0.14f)),
                        sd_circle(p, {0.68f, 0.64f}, 0.14f));
    };
    const auto bat_bar = [](float half) {
        return [=](point p) {
            // The threshold of 0.25 picks the small mark above the bar: a half width of 0.36 gets
            // a wide dash, 0.18 a small square.
            return sd_union(sd_box(p, {0.5f, 0.62f}, half, 0.07f, 0.06f),
                            half > 0.25f ? sd_box(p, {0.5f, 0.3f}, 0.14f, 0.04f, 0.02f)
                                         : sd_box(p, {0.5f, 0.3f}, 0.04f, 0.04f, 0.02f));
        };
    };
    const glyph rings = [](point p) {
        const float r = std::hypot(p.m_x - 0.5f, p.m_y - 0.5f);
        // The remainder repeats every 0.14, which puts rings at radii 0.05, 0.19 and 0.33, each
        // 0.03 to either side. The last term grows beyond 0.36 and cancels the next ring: at 0.47
        // the distance would be -0.03, but 0.11 is added.
        return std::abs(std::fmod(r + 0.02f, 0.14f) - 0.07f) - 0.03f + std::max(r - 0.36f, 0.0f);
    };
    const glyph band = [](point p) {
        return sd_union(sd_box(p, {0.5f, 0.7f}, 0.34f, 0.05f, 0.03f), sd_circle(p, {0.5f, 0.4f}, 0.13f));
    };
    // The keys become texture names and are looked up in icon_hue. Where a glyph is shrunk to fit
    // beside another, the point is multiplied and the result divided by the same factor. The plus
    // is taken at 2p - 0.95, so it is half size and centred on (0.5 + 0.95) / 2 = 0.725; without
    // the division its distances would be doubled, making its outline and its smooth edge half as
    // wide as the star's.
    return {
        {"magnet", magnet},
        {"minigun", bars},
        {"laser", beam},
        {"rocket", rocket},
        {"multi_balls", three_balls},
        {"scale_plus", bat_bar(0.36f)},
        {"scale_minus", bat_bar(0.18f)},
        {"score_plus", [=](point p) { return sd_union(star({p.m_x * 1.25f - 0.2f, p.m_y * 1.25f - 0.05f}) / 1.25f,
                                                      plus({p.m_x * 2.0f - 0.95f, p.m_y * 2.0f - 0.95f}) / 2.0f); }},
        {"score_minus", [=](point p) { return sd_union(star({p.m_x * 1.25f - 0.2f, p.m_y * 1.25f - 0.05f}) / 1.25f,
                                                       minus({p.m_x * 2.0f - 0.95f, p.m_y * 2.0f - 0.95f}) / 2.0f); }},
        {"speed_up", chevrons(1.0f)},
        {"speed_down", chevrons(-1.0f)},
        {"blob_green", ball({0.5f, 0.5f}, 0.24f)},
        {"blob_blue", ball({0.5f, 0.5f}, 0.24f)},
        {"blob_gold", ball({0.5f, 0.5f}, 0.24f)},
        {"explosive_ball", spiked},
        {"acid_ball", drops},
        {"no_explosive_ball", slashed(spiked)},
        {"no_acid_ball", slashed(drops)},
        {"crazy_balls", rings},
        {"lightning", bolt},
        {"score_magnet", [=](point p) { return sd_union(magnet(p), star({p.m_x * 3.0f - 1.0f, p.m_y * 3.0f - 0.1f}) / 3.0f); }},
        {"bat_freeze", snowflake},
        {"extra_life", heart},
        {"next_level", chevrons(-1.0f)},
        {"guard_band", band},
        {"small_ball", ball({0.5f, 0.5f}, 0.13f)},
        {"big_ball", ball({0.5f, 0.5f}, 0.3f)},
    };
}

// The hue of each icon's gem.
std::uint32_t icon_hue(const std::string& name)
{
    static const std::map<std::string, std::uint32_t> hues{
        {"magnet", 0xd8343a},      {"minigun", 0xe08a20},      {"laser", 0x20b8e0},       {"rocket", 0xe04a2a},
        {"multi_balls", 0x3ac060}, {"scale_plus", 0x3a8ae0},   {"scale_minus", 0x8a5ac8}, {"score_plus", 0xe8c030},
        {"score_minus", 0x7a6a5a}, {"speed_up", 0xe0503a},     {"speed_down", 0x3a9ad0},  {"blob_green", 0x2ab048},
        {"blob_blue", 0x2a6ae0},   {"blob_gold", 0xe0b020},    {"explosive_ball", 0xe0602a}, {"acid_ball", 0x8ad02a},
        {"no_explosive_ball", 0x6a6a72}, {"no_acid_ball", 0x6a6a72}, {"crazy_balls", 0xd03aa8}, {"lightning", 0x5a6af0},
        {"score_magnet", 0xd0a020}, {"bat_freeze", 0x7ad0f0},  {"extra_life", 0xe83a6a},  {"next_level", 0x3ad0a0},
        {"guard_band", 0x4ac8c8},  {"small_ball", 0x9a7ad8},   {"big_ball", 0xd87a3a},
    };
    const auto found = hues.find(name);
    // A name without an entry gets a neutral grey and no error, so a new glyph needs a line in the
    // table above to have its own hue.
    return found == hues.end() ? 0x808080 : found->second;
}

// A round gem in the icon's hue, lit from the top left, with its glyph in white
// outlined dark; transparent outside the gem.
canvas icon(const std::string& name, const glyph& shape)
{
    constexpr int size = 128;
    const float texel = 1.0f / size;
    const colour hue = hex(icon_hue(name));
    return paint(size, size, [&](float u, float v) {
        const point p{u, v};
        const float gem = sd_circle(p, {0.5f, 0.5f}, 0.46f);
        const float light = clamp01(1.0f - std::hypot(u - 0.36f, v - 0.32f) * 1.4f);
        colour c = mix(scale(hue, 0.45f), mix(hue, hex(0xffffff), 0.35f), light);
        // Darkens the outer 0.05 of the gem as a rim; the light has already been mixed in, so the
        // rim keeps its gradient.
        if (gem > -0.05f)
            c = scale(c, 0.7f);
        const float g = shape(p);
        // The dark shape is the glyph grown by 0.03, nearly four texels, and must go down first:
        // the white one then covers its middle and leaves the outline.
        c = mix(c, hex(0x101018), coverage(g - 0.03f, texel));
        c = mix(c, hex(0xfcfcff), coverage(g, texel));
        // Set last, since only the gem's outline decides what is opaque; a glyph cannot show
        // outside it.
        c.m_a = coverage(gem, texel);
        return c;
    });
}

// The metal of a power-up's attached model, banded in its hue.
canvas attachment(const std::string& name)
{
    const colour hue = hex(icon_hue(name));
    return paint(128, 128, [&](float u, float v) {
        const float streak = fbm(u * 2.0f, v * 32.0f, 2, 3, 401);
        colour c = mix(hex(0x6a7280), hex(0xd0d6de), streak);
        // Four bands, each covering the first 35 percent of a quarter of the height. The same
        // streak shades metal and bands, so the brushed look runs through both.
        if (std::fmod(v * 4.0f, 1.0f) < 0.35f)
            c = mix(hue, scale(hue, 1.4f), streak);
        return c;
    });
}

canvas loading_screen()
{
    constexpr int w = 512;
    constexpr int h = 512;
    const float texel = 1.0f / w;
    static const std::uint32_t rows[] = {0xd83a34, 0xf08a24, 0xf2d03b, 0x4cc35a, 0x36c6d8, 0x3a6fe0};
    return paint(w, h, [&](float u, float v) {
        const float r = std::hypot(u - 0.5f, v - 0.42f);
        colour c = mix(hex(0x1c2a5a), hex(0x060814), clamp01(r * 1.6f));
        const float stars = hash01(int(u * w), int(v * h), 501);
        // Only hashes in the top 0.004 become stars. The factor 250 is 1 / 0.004 and stretches
        // that rest over 0..1, so 0.998 gives half brightness; the blue term dims stars where the
        // background is brighter.
        if (stars > 0.996f)
            c = mix(c, hex(0xffffff), (stars - 0.996f) * 250.0f * (1.0f - c.m_b));
        // The quill ring: a bright ring with a tail.
        const float ring = std::abs(sd_circle({u, v}, {0.5f, 0.4f}, 0.2f)) - 0.035f;
        const float tail = sd_segment({u, v}, {0.6f, 0.52f}, {0.72f, 0.64f}, 0.035f);
        const float mark = sd_union(ring, tail);
        // The glow goes under the mark. Holding the distance at zero inside keeps it from growing
        // there, so it peaks at 0.6 and fades outwards.
        c = mix(c, hex(0x7ae0ff), clamp01(std::exp(-std::max(mark, 0.0f) * 40.0f) * 0.6f));
        c = mix(c, mix(hex(0xffffff), hex(0x9ae8ff), clamp01((v - 0.2f) * 2.5f)), coverage(mark, texel));
        // A wall of bricks and a ball below the mark.
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 6; ++col) {
                // Subtracting 2.5 centres the six columns on 0.5. The steps of 0.105 and 0.055
                // exceed the brick sizes of 0.094 and 0.044 by the same 0.011, so the gaps are
                // equal both ways.
                const point centre{0.5f + (float(col) - 2.5f) * 0.105f, 0.76f + float(row) * 0.055f};
                const float d = sd_box({u, v}, centre, 0.047f, 0.022f, 0.008f);
                // Adding the row moves the colours along by one per row, and the remainder keeps
                // the index within the six entries. Shading runs from about 1.41 at the top of a
                // brick to 0.89 at its foot.
                const colour brick = scale(hex(rows[(col + row) % 6]), 1.15f - (v - centre.m_y) * 12.0f);
                c = mix(c, brick, coverage(d, texel));
            }
        }
        const float ball = sd_circle({u, v}, {0.62f, 0.68f}, 0.022f);
        c = mix(c, mix(hex(0xffffff), hex(0x9aa8c0), clamp01((u - 0.6f) * 30.0f + (v - 0.66f) * 30.0f)),
                coverage(ball, texel));
        // Makes the whole screen opaque whatever the blends did to alpha.
        c.m_a = 1.0f;
        return c;
    });
}

canvas bat_texture()
{
    return paint(256, 64, [](float u, float v) {
        const float streak = fbm(u * 4.0f, v * 24.0f, 4, 3, 601);
        colour c = mix(hex(0x1a5a7a), hex(0x4ab0d0), streak * 0.6f + (1.0f - v) * 0.3f);
        // Distance from the middle line, which lays out the trim: gold up to 0.08, a dark border
        // up to 0.1, plain metal beyond.
        const float stripe = std::abs(v - 0.5f);
        if (stripe < 0.08f)
            c = mix(hex(0xffd040), hex(0xfff0a0), 1.0f - stripe / 0.08f);
        else if (stripe < 0.1f)
            c = scale(c, 0.5f);
        // Grooves divide the bat into eight sections of 32 texels, each groove one column wide.
        // The test on the stripe keeps them off the gold and its border.
        const float fu = std::fmod(u * 8.0f, 1.0f);
        if (fu < 0.03f && stripe > 0.1f)
            c = scale(c, 0.6f);
        return c;
    });
}

canvas caret()
{
    return paint(4, 32, [](float, float) { return colour{1.0f, 1.0f, 1.0f, 1.0f}; });
}

canvas colour_cursor()
{
    constexpr float texel = 1.0f / 32.0f;
    return paint(32, 32, [&](float u, float v) {
        const point p{u, v};
        // Taking the absolute distance to a circle and subtracting a half thickness turns the disc
        // into a ring, here 0.1 thick round a radius of 0.3. The logos use the same step.
        const float ring = std::abs(sd_circle(p, {0.5f, 0.5f}, 0.3f)) - 0.05f;
        const float cross = sd_union(sd_box(p, {0.5f, 0.5f}, 0.02f, 0.12f), sd_box(p, {0.5f, 0.5f}, 0.12f, 0.02f));
        const float mark = sd_union(ring, cross);
        colour c = mix(hex(0x000000), hex(0xffffff), coverage(mark, texel));
        // The alpha follows the mark grown by 0.04, a bit over one texel, while the white follows
        // the mark itself. The difference is a black border that keeps the cursor visible on light
        // colours.
        c.m_a = coverage(mark - 0.04f, texel);
        return c;
    });
}

canvas flat(std::uint32_t rgb, int size)
{
    const colour c = hex(rgb);
    return paint(size, size, [&](float, float) { return c; });
}

// The texture of anything without one of its own: a calm, light grey with a fine
// grain, so that untextured models still show their shading.
canvas default_texture()
{
    return paint(64, 64, [](float u, float v) {
        return scale(hex(0xc8ccd2), 0.92f + 0.16f * fbm(u * 8.0f, v * 8.0f, 8, 3, 701));
    });
}

// Projectiles: a hot core fading out along the texture.
canvas glow_strip(std::uint32_t core, std::uint32_t edge)
{
    return paint(64, 128, [&](float u, float v) {
        // Zero on the middle line and 1 at the sides; along is zero at both ends, so the strip
        // fades out all round.
        const float across = std::abs(u - 0.5f) * 2.0f;
        const float along = std::sin(v * k_pi);
        const float heat = clamp01((1.0f - across) * along * 1.4f);
        colour c = mix(hex(edge), hex(core), heat);
        // Alpha is full from a heat of two thirds, before the colour has fully reached the core's.
        c.m_a = clamp01(heat * 1.5f);
        return c;
    });
}

canvas rocket_texture()
{
    return paint(64, 128, [](float u, float v) {
        colour c = std::fmod(v * 6.0f, 1.0f) < 0.5f ? hex(0xe8ecf0) : hex(0xd8342a);
        // Rounds the body by light alone: 1.2 along the middle of u and 0.75 at both sides.
        return scale(c, 0.75f + 0.45f * std::sin(u * k_pi));
    });
}

// Polished gold for the trophies: bands of reflection running round the model.
canvas trophy_gold()
{
    return paint(128, 128, [](float u, float v) {
        // Whole numbers of waves in both directions make the bands meet where the texture wraps
        // round the model: three down v, and one full sine of sway across u.
        const float band = 0.5f + 0.5f * std::sin((v * 3.0f + 0.15f * std::sin(u * 2.0f * k_pi)) * 2.0f * k_pi);
        const colour c = mix(hex(0x8a5a10), hex(0xffe890), std::pow(band, 1.5f));
        return scale(c, 0.92f + 0.16f * fbm(u * 4.0f, v * 4.0f, 4, 3, 801));
    });
}

// ---- Balls ---------------------------------------------------------------------

// A ball's skin: a base colour with two bands round it, so that its spin shows.
canvas ball_skin(std::uint32_t base, std::uint32_t band, std::uint32_t seed)
{
    return paint(128, 64, [=](float u, float v) {
        const float grain = fbm(u * 8.0f, v * 4.0f, 8, 3, seed) * 0.12f;
        // Zero in the middle of a stripe. Near u = 0 the sway can make the argument negative, and
        // fmod then keeps the sign; the result is 0.5 or more, so no stray band appears. The
        // factor 4 is whole, so the stripes join where u wraps.
        const float stripe = std::abs(std::fmod(u * 4.0f + 0.25f * std::sin(v * 2.0f * k_pi), 1.0f) - 0.5f);
        colour c = stripe < 0.08f ? hex(band) : hex(base);
        return scale(c, 0.94f + grain);
    });
}

// ---- Particles -----------------------------------------------------------------
// White shapes whose alpha is the shape: the particle's colour tints them.

canvas particle_sprite(int size, const std::function<float(float, float)>& alpha)
{
    // The clamp lets the shape functions simply add their parts: the centre of the spark comes to
    // 1.35 and that of the star to nearly 3.
    return paint(size, size, [&](float u, float v) { return colour{1.0f, 1.0f, 1.0f, clamp01(alpha(u, v))}; });
}

// Zero at the centre, 1 at the middle of each side and about 1.41 in the corners, so a fade that
// ends at 1 is clear before the corners.
float radius_from_centre(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) * 2.0f; }

// A hot point with a short soft halo.
canvas spark_sprite()
{
    return particle_sprite(32, [](float u, float v) {
        const float r = radius_from_centre(u, v);
        return std::exp(-r * r * 18.0f) + 0.35f * clamp01(1.0f - r);
    });
}

// A wide soft light.
canvas glow_sprite()
{
    return particle_sprite(64, [](float u, float v) {
        const float r = radius_from_centre(u, v);
        // The clamp must come before the power: in the corners 1 - r is negative, and a negative
        // base with a fractional exponent gives NaN.
        return std::pow(clamp01(1.0f - r), 2.2f);
    });
}

// A billow of noise that fades to its rim.
canvas smoke_sprite()
{
    return particle_sprite(64, [](float u, float v) {
        const float r = radius_from_centre(u, v);
        const float n = fbm(u * 4.0f, v * 4.0f, 4, 4, 901);
        // The noise acts twice, pushing the rim outwards and thickening the smoke where it is
        // high. With no noise the rim lies at 1 / 1.1, about 0.91.
        return clamp01(1.0f - r * (1.1f - n * 0.5f)) * (0.45f + 0.75f * n);
    });
}

canvas flake_sprite()
{
    constexpr float texel = 1.0f / 32.0f;
    return particle_sprite(32, [](float u, float v) {
        const point p{u, v};
        float d = 1e9f;
        for (int i = 0; i < 3; ++i) {
            // The extra 30 degrees turn the arms to 30, 90 and 150 degrees, so one pair stands
            // upright.
            const float a = k_pi * float(i) / 3.0f + k_pi / 6.0f;
            const point e{0.4f * std::cos(a), 0.4f * std::sin(a)};
            d = sd_union(d, sd_segment(p, {0.5f - e.m_x, 0.5f - e.m_y}, {0.5f + e.m_x, 0.5f + e.m_y}, 0.04f));
        }
        return coverage(d, texel) + 0.3f * clamp01(1.0f - radius_from_centre(u, v));
    });
}

canvas ring_sprite()
{
    return particle_sprite(64, [](float u, float v) {
        const float r = radius_from_centre(u, v);
        // The ring sits at 0.8 rather than at the border to leave room for its fade: at a radius
        // of 1 it is down to exp(-3.24), about 0.04.
        return std::exp(-std::pow((r - 0.8f) * 9.0f, 2.0f));
    });
}

// A splinter of a broken brick: an uneven quad with a light face.
canvas shard_sprite()
{
    constexpr float texel = 1.0f / 32.0f;
    return paint(32, 32, [](float u, float v) {
        const point p{u, v};
        const float d = sd_union(sd_triangle(p, {0.15f, 0.3f}, {0.8f, 0.12f}, {0.62f, 0.86f}),
                                 sd_triangle(p, {0.15f, 0.3f}, {0.62f, 0.86f}, {0.2f, 0.7f}));
        // The grey goes into the colour channels, brightest at the upper left, which is why this
        // sprite uses paint: particle_sprite can only vary alpha.
        const float shade = 0.75f + 0.4f * (1.0f - v) - 0.2f * u;
        return colour{shade, shade, shade, coverage(d, texel)};
    });
}

// A ring with a highlight at its upper left.
canvas bubble_sprite()
{
    return particle_sprite(32, [](float u, float v) {
        const float r = radius_from_centre(u, v);
        const float rim = std::exp(-std::pow((r - 0.82f) * 10.0f, 2.0f));
        // The glint is far tighter than the rim, falling to about 0.4 at a distance of 0.06; the
        // faint last term below gives the inside a thin film.
        const float glint = std::exp(-(std::pow(u - 0.36f, 2.0f) + std::pow(v - 0.34f, 2.0f)) * 260.0f);
        return rim * 0.9f + glint + 0.12f * clamp01(1.0f - r);
    });
}

// Four frames of a flickering tongue of flame, one above the other: a particle's
// cell row steps down the strip by whole frames only when the strip has one column.
canvas flame_strip()
{
    constexpr int frame = 32;
    return paint(frame, frame * 4, [&](float x, float w) {
        // Splits the strip's height into a frame number and a position within the frame: w = 0.3
        // gives 1.2, so frame 1 at v = 0.2.
        const float cell = std::floor(w * 4.0f);
        const float v = w * 4.0f - cell;
        // The frame number enters the phase here, in the width and in the noise below, which is
        // what makes the four frames differ.
        const float sway = 0.06f * std::sin(v * 9.0f + cell * 1.7f);
        const float width = 0.34f * std::pow(clamp01(v), 0.7f) * (1.0f - 0.2f * std::sin(cell * 2.3f + v * 5.0f));
        const float across = std::abs(x - 0.5f - sway);
        // The width shrinks towards zero at the tip, so the lower limit bounds the division. The
        // second factor fades the last eighth of the frame, so the flame's foot does not end in a
        // hard line against the next frame.
        const float body = clamp01(1.0f - across / std::max(width, 0.001f)) * clamp01((1.0f - v) * 8.0f);
        const float heat = body * (0.6f + 0.4f * fbm(x * 4.0f, v * 4.0f + cell, 4, 3, 911));
        const float core = clamp01(heat * 1.6f - 0.4f);
        // The flame carries its own colours, from orange at the outside to white in the core. Blue
        // rises with the square, so the middle tones pass through yellow.
        return colour{1.0f, 0.55f + 0.45f * core, 0.2f + 0.8f * core * core, clamp01(heat * 1.3f)};
    });
}

// A jagged streak of light down the middle, for lightning.
canvas bolt_sprite()
{
    return paint(32, 128, [](float u, float v) {
        float centre = 0.5f;
        for (int octave = 0; octave < 3; ++octave) {
            const float f = float(4 << octave);
            // Each octave doubles the frequency and halves the swing. For noise in 0..1 the shifts
            // are at most 0.25, 0.125 and 0.0625, so the line stays between 0.0625 and 0.9375 and
            // does not leave the sprite.
            centre += (value_noise(v * f, 0.5f, int(f), 921 + octave) - 0.5f) * 0.5f / float(1 << octave);
        }
        // Converted to texels, so that the core below is a couple of texels wide; the second
        // exponential adds a wider, weaker halo.
        const float d = std::abs(u - centre) * 32.0f;
        const float a = std::exp(-d * d * 0.5f) + 0.4f * std::exp(-d * 0.35f);
        return colour{0.85f + 0.15f * std::exp(-d), 0.9f + 0.1f * std::exp(-d), 1.0f, clamp01(a)};
    });
}

// A four-pointed twinkle.
canvas star_sprite()
{
    return particle_sprite(32, [](float u, float v) {
        const float x = std::abs(u - 0.5f) * 2.0f;
        const float y = std::abs(v - 0.5f) * 2.0f;
        // Each ray is thin across one axis and fades linearly along the other, so it reaches zero
        // at the border.
        const float rays = std::exp(-x * 14.0f) * clamp01(1.0f - y) + std::exp(-y * 14.0f) * clamp01(1.0f - x);
        return rays + std::exp(-(x * x + y * y) * 12.0f);
    });
}

// A falling drop: round below, pointed above.
canvas drop_sprite()
{
    constexpr float texel = 1.0f / 32.0f;
    return particle_sprite(32, [](float u, float v) {
        const point p{u, v};
        const float d = sd_union(sd_circle(p, {0.5f, 0.64f}, 0.22f), sd_triangle(p, {0.3f, 0.58f}, {0.7f, 0.58f}, {0.5f, 0.1f}));
        return coverage(d, texel) * (0.7f + 0.3f * (1.0f - v));
    });
}

// ---- Start pictures ------------------------------------------------------------

// The studio's mark: a stylised feather (a quill) over the name's initial ring, on
// a dark ground that the start pictures fade from.
canvas studio_logo()
{
    constexpr int w = 512;
    constexpr int h = 256;
    const float texel = 1.0f / h;
    return paint(w, h, [&](float u, float v) {
        // Coordinates are in canvas heights, x from 0 to 2, so that circles stay round; the texel
        // above is therefore one over the height.
        const point p{u * 2.0f, v};
        colour c = mix(hex(0x141a2c), hex(0x05060c), clamp01(std::hypot(p.m_x - 1.0f, p.m_y - 0.5f)));
        const float ring = std::abs(sd_circle(p, {1.0f, 0.46f}, 0.3f)) - 0.03f;
        // The quill: a long leaf between two arcs, with its shaft.
        const float leaf = std::max(sd_circle(p, {1.32f, 0.62f}, 0.42f), sd_circle(p, {0.72f, 0.34f}, 0.42f));
        const float shaft = sd_segment(p, {0.78f, 0.82f}, {1.28f, 0.14f}, 0.012f);
        const float quill = sd_union(leaf, shaft);
        c = mix(c, hex(0x3a4a7a), coverage(ring - 0.025f, texel) * 0.6f);
        c = mix(c, mix(hex(0xf2d680), hex(0xc0882a), v), coverage(ring, texel));
        c = mix(c, mix(hex(0xfff8e8), hex(0x9ad0ff), clamp01(v * 1.4f)), coverage(quill, texel));
        // The shaft is already part of the white quill, so it has to be darkened afterwards to
        // show up against the leaf.
        c = mix(c, hex(0x203050), coverage(shaft, texel) * 0.6f);
        return c;
    });
}

// The game's title card: the word QUILLENT spelt in bricks above a bat and a ball.
canvas title_logo()
{
    constexpr int w = 1024;
    constexpr int h = 512;
    const float texel = 1.0f / h;
    // Five-by-seven cell letters, '#' a brick.
    static const char* const letters[8][7] = {
        {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"},
        {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},
        {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
        {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
        {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"},
        {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},
        {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"},
        {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "},
    };
    // Indexed by letter like the table above, so the two must keep the same length, and the column
    // limit of 48 below is that length times six.
    static const std::uint32_t hues[] = {0xd83a34, 0xf08a24, 0xf2d03b, 0x4cc35a, 0x36c6d8, 0x3a6fe0, 0x9a4ad8, 0xd83a34};
    return paint(w, h, [&](float u, float v) {
        const point p{u * 2.0f, v};
        colour c = mix(hex(0x1c2a5a), hex(0x04050c), clamp01(std::hypot(p.m_x - 1.0f, p.m_y - 0.4f) * 0.9f));
        constexpr float cell = 0.036f;
        // A letter takes five columns and a gap, but the last gap is left out: 47 cells of 0.036
        // are 1.692 wide, so the word starts at 1 - 0.846 = 0.154 and is centred.
        constexpr float left = 1.0f - (8.0f * 6.0f - 1.0f) * cell / 2.0f;
        constexpr float top = 0.18f;
        // The floor matters left of and above the word: at x = 0.14 the quotient is -0.39, which
        // becomes -1 and is rejected, while a plain cast would give 0 and pass as the first
        // column.
        const int column = int(std::floor((p.m_x - left) / cell));
        const int row = int(std::floor((p.m_y - top) / cell));
        // The limits are tested before the table is read. A remainder of 5 is the gap between
        // letters; column 7 is the second column of the second letter.
        if (column >= 0 && column < 48 && row >= 0 && row < 7 && column % 6 < 5 &&
            letters[column / 6][row][column % 6] == '#') {
            const point centre{left + (float(column) + 0.5f) * cell, top + (float(row) + 0.5f) * cell};
            // Only the brick of the texel's own cell is drawn, so the box must stay inside its
            // cell together with its smooth edge. The side margin is 0.06 of a cell, about 0.0022,
            // against half a texel of 0.001.
            const float d = sd_box(p, centre, cell * 0.44f, cell * 0.4f, cell * 0.1f);
            const colour brick = scale(hex(hues[column / 6]), 1.2f - (p.m_y - centre.m_y) / cell);
            c = mix(c, brick, coverage(d, texel));
        }
        const float bat = sd_box(p, {1.0f, 0.82f}, 0.16f, 0.022f, 0.02f);
        c = mix(c, mix(hex(0x9ad8f0), hex(0x1a5a7a), clamp01((p.m_y - 0.8f) * 25.0f)), coverage(bat, texel));
        const float ball = sd_circle(p, {1.08f, 0.7f}, 0.03f);
        c = mix(c, hex(0x7ae0ff), clamp01(std::exp(-std::max(ball, 0.0f) * 30.0f) * 0.5f));
        c = mix(c, hex(0xffffff), coverage(ball, texel));
        return c;
    });
}

// ---- The sky -------------------------------------------------------------------

// One face of the sky cube: the direction of each texel through the face, a
// gradient from a warm horizon to a deep zenith, dark ground and a bright sun.
canvas sky_face(int face)
{
    constexpr int edge = 64;
    return paint(edge, edge, [&](float u, float v) {
        const float a = u * 2.0f - 1.0f;
        const float b = v * 2.0f - 1.0f;
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
        // Faces 0 to 5 look along +x, -x, +y, -y, +z and -z, the order in which cube_recipes lists
        // them. One axis is fixed at 1 or -1 and the other two follow the texel; y is -b on the
        // side faces because v runs down.
        switch (face) {
        case 0: x = 1.0f; y = -b; z = -a; break;
        case 1: x = -1.0f; y = -b; z = a; break;
        case 2: x = a; y = 1.0f; z = b; break;
        case 3: x = a; y = -1.0f; z = -b; break;
        case 4: x = a; y = -b; z = 1.0f; break;
        default: x = -a; y = -b; z = -1.0f; break;
        }
        // At least 1, as one component is 1 or -1, so the divisions are well defined.
        const float length = std::sqrt(x * x + y * y + z * z);
        x /= length;
        y /= length;
        z /= length;
        // Both branches pass a non-negative base to the fractional power. The colour changes
        // abruptly at y = 0, which draws the horizon.
        colour c = y >= 0.0f ? mix(hex(0xf4d8b0), hex(0x2a5ab0), std::pow(y, 0.6f))
                             : mix(hex(0x8a7a6a), hex(0x2a2420), std::pow(-y, 0.5f));
        // Dot product with a sun direction that is close to unit length. The 64th power keeps the
        // disc small, as 0.95 already gives about 0.04. The clamp is essential: an even power of a
        // negative value would light a second sun on the opposite side.
        const float sun = x * 0.36f + y * 0.84f - z * 0.40f;
        c = mix(c, hex(0xfffbe8), std::pow(clamp01(sun), 64.0f));
        return c;
    });
}

std::vector<texture_recipe> make_texture_recipes()
{
    std::vector<texture_recipe> out;
    // Stores the function without calling it, so nothing is painted while the list is built. A
    // painter runs long after the loops below have ended, which is why their lambdas copy what
    // they need.
    const auto add = [&](std::string name, std::function<canvas()> paint_it) {
        out.push_back({std::move(name), std::move(paint_it)});
    };

    add("logo/loadingScreen", loading_screen);
    add("cgui/caret", caret);
    add("cgui/col_cursor", colour_cursor);
    add("cgui/black", [] { return flat(0x000000, 4); });
    add("white", [] { return flat(0xffffff, 4); });
    add("default", default_texture);
    add("bat", bat_texture);

    static const std::pair<const char*, std::uint32_t> colours[] = {
        {"red", 0xd83a34},  {"orange", 0xf08a24}, {"yellow", 0xf2d03b}, {"green", 0x4cc35a},
        {"cyan", 0x36c6d8}, {"blue", 0x3a6fe0},   {"violet", 0x9a4ad8}, {"white", 0xe8ecf2},
    };
    std::uint32_t seed = 1;
    for (const auto& [name, rgb] : colours) {
        // Read while the list is built, so red keeps seed 1 and white seed 8 in whatever order the
        // recipes run. Inserting a colour moves the seeds, and with them the grain, of those after
        // it.
        const std::uint32_t brick_seed = seed++;
        const std::uint32_t brick_rgb = rgb;
        add(std::string("brick/") + name, [=] { return plain_brick(brick_rgb, brick_seed); });
    }
    add("brick/tough", tough_brick);
    add("brick/metal", metal_brick);
    add("brick/glass", glass_brick);
    add("brick/gold", gold_brick);
    add("brick/spinner", spinner_brick);
    add("brick/animated", animated_brick);

    for (const scene_look& scene : scene_looks()) {
        const std::string base = std::string("surround/") + scene.m_name;
        // Copies the surface into the recipe, since the table exists only for the duration of this
        // loop.
        add(base + "_floor", [s = scene.m_floor] { return surface_texture(s, 256, 256); });
        add(base + "_wall", [s = scene.m_wall] { return surface_texture(s, 256, 128); });
        add(base + "_post", [s = scene.m_post] { return surface_texture(s, 64, 128); });
    }
    for (const decoration_look& decoration : decoration_looks())
        add(std::string("surround/") + decoration.m_name, [s = decoration.m_surface] { return surface_texture(s, 128, 128); });
    for (const pool_look& pool : pool_looks())
        add(std::string("surround/") + pool.m_name, [s = pool.m_surface] { return surface_texture(s, 256, 256); });
    add("surround/block_shadow", [] { return shadow_blob(0.36f, 0.36f, 0.12f); });
    add("misc/ball_shadow", [] { return shadow_blob(0.25f, 0.25f, 0.2f); });
    add("misc/ball_gloss", ball_gloss);

    // The map is temporary, so name and shape are copied. It iterates in key order, so the icons
    // enter the list alphabetically and not as written in glyphs.
    for (const auto& [name, shape] : glyphs())
        add("powerup/" + name, [name = name, shape = shape] { return icon(name, shape); });
    // The names here should also be in the icon_hue table, or the bands turn grey. Capturing the
    // bare pointer is enough because it refers to a string literal.
    for (const char* name : {"magnet", "minigun", "laser", "rocket", "crazy_balls", "score_magnet", "bat_freeze",
                             "guard_band"})
        add(std::string("powerup/") + name + "_attach", [name] { return attachment(name); });

    add("projectile/minigun_shot", [] { return glow_strip(0xfff8c0, 0xff8a10); });
    add("projectile/laser_beam", [] { return glow_strip(0xe8ffff, 0x20a0ff); });
    add("projectile/rocket", rocket_texture);
    add("trophy/gold", trophy_gold);

    add("ball/plain", [] { return ball_skin(0xf4f6fa, 0x9ab4e0, 1001); });
    add("ball/explosive", [] { return ball_skin(0xf06a24, 0x401008, 1002); });
    add("ball/acid", [] { return ball_skin(0x8ae03a, 0x1a5a10, 1003); });
    add("ball/acid_explosive", [] { return ball_skin(0xd8d030, 0xd0401a, 1004); });

    add("particle/spark", spark_sprite);
    add("particle/glow", glow_sprite);
    add("particle/smoke", smoke_sprite);
    add("particle/flake", flake_sprite);
    add("particle/ring", ring_sprite);
    add("particle/shard", shard_sprite);
    add("particle/bubble", bubble_sprite);
    add("particle/flame", flame_strip);
    add("particle/bolt", bolt_sprite);
    add("particle/star", star_sprite);
    add("particle/drop", drop_sprite);
    add("logo/studio", studio_logo);
    add("logo/title", title_logo);
    return out;
}

}  // namespace

const std::vector<texture_recipe>& texture_recipes()
{
    // Built on the first call and kept until the program ends, so references to the list stay
    // valid; the language runs this initialisation once even if several threads arrive together.
    // Images are not kept: calling a recipe again paints again.
    static const std::vector<texture_recipe> recipes = make_texture_recipes();
    return recipes;
}

const std::vector<cube_recipe>& cube_recipes()
{
    static const std::vector<cube_recipe> recipes{
        {"sky", [] {
             // The position in the array is the face number, so this order has to match the switch
             // in sky_face.
             return std::array<canvas, 6>{sky_face(0), sky_face(1), sky_face(2), sky_face(3), sky_face(4), sky_face(5)};
         }},
    };
    return recipes;
}

}  // namespace texture_gen
