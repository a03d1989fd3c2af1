/*
 * Follows level text from parsing to placed bricks: parse_level_script turns it into declarations
 * and level specs, make_outline turns an outline spec into wall points, and lay_out_level turns a
 * spec into an arena_desc. The parser and layout tests put the same three declaration lines before
 * their own text, because levels refer to the brick, palette and scene named there. Bad text must
 * stop with the number of the offending line, and a level that cannot be filled properly must stop
 * with a layout error.
 */
#include "tools/level_gen/level_layout.h"
#include "tools/level_gen/level_script.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The error test subtracts these three lines from the reported line number. Adding or removing a
// line here means changing that 3 as well.
const std::string k_header =
    "brick plain mesh=standard material=brick.solid texture=*\n"
    "palette warm brick/red,brick/yellow\n"
    "scene_set s floor=f wall=w post=p decor=surround/rock:r\n";

TEST(level_script, reads_declarations_levels_blocks_and_grids)
{
    const level_script s = parse_level_script(k_header +
                                              "level A // a comment\n"
                                              "outline notch width=10 height=20 depth=3\n"
                                              "scene s\n"
                                              "colours warm\n"
                                              "block diamond cols=5 rows=3 top=15 x=-1.5 angle=10 layers=2 types=plain\n"
                                              "grid types=p:plain shadow=0\n"
                                              "p.p\n"
                                              ".p\n"
                                              "end\n"
                                              "level B\n"
                                              "scene s\n");
    ASSERT_EQ(s.m_levels.size(), 2u);
    const level_spec& a = s.m_levels[0];
    EXPECT_EQ(a.m_outline.m_shape, "notch");
    // The width in the script is half the arena's width: 10 is stored unchanged as the half width.
    EXPECT_FLOAT_EQ(a.m_outline.m_half_width, 10.0f);
    ASSERT_EQ(a.m_blocks.size(), 2u);
    EXPECT_EQ(a.m_blocks[0].m_pattern, "diamond");
    EXPECT_EQ(a.m_blocks[0].m_layers, 2);
    EXPECT_FLOAT_EQ(a.m_blocks[0].m_x, -1.5f);
    // The rows between the grid line and "end" are kept as written. The second row is shorter than
    // the first, and the column count of 3 comes from the longer one.
    EXPECT_EQ(a.m_blocks[1].m_grid, (std::vector<std::string>{"p.p", ".p"}));
    EXPECT_EQ(a.m_blocks[1].m_cols, 3);
    EXPECT_FALSE(a.m_blocks[1].m_shadow);
    // A level without colours or blocks parses; colours are demanded once a block uses them, as
    // the error cases below show.
    EXPECT_TRUE(s.m_levels[1].m_blocks.empty());
    // The decor entry is split at the colon, and the part before it comes first in the pair.
    EXPECT_EQ(s.m_scenes.at("s").m_decor.front().first, "surround/rock");
}

TEST(level_script, stops_at_the_first_line_it_cannot_use)
{
    struct bad_case {
        const char* m_text;
        int m_line;  // counted after the three header lines
    };
    // Faults found late are reported where the item began: a grid without "end" at its grid line,
    // 4, and a level without a scene at its level line, 1. An unknown grid letter is reported at
    // its own row, 5. Text without a level gives 0, the last header line.
    const bad_case cases[] = {
        {"blocks rows types=plain\n", 1},
        {"outline rect\n", 1},
        {"level A\nscene s\nblock spiral types=plain\n", 3},
        {"level A\nscene s\ncolours warm\nblock rows types=stone\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows cols=x types=plain\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows cols=2.5 types=plain\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows cols=40 types=plain\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows rows=3 rows=4 types=plain\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows colour=red types=plain\n", 4},
        {"level A\nscene s\ncolours warm\nblock rows\n", 4},
        {"level A\nscene s\ncolours warm\ngrid types=p:plain\np.q\nend\n", 5},
        {"level A\nscene s\ncolours warm\ngrid types=p:plain\npp\n", 4},
        {"level A\nscene other\n", 2},
        {"level A\noutline circle\n", 2},
        {"level A\nscene s\nlevel A\nscene s\n", 3},
        {"level A\nscene s\nblock rows types=plain\n", 3},
        {"level A\n", 1},
        {"", 0},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.m_text);
        try {
            parse_level_script(k_header + c.m_text);
            // Reached only when the parser throws nothing. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const level_script_error& e) {
            EXPECT_EQ(e.line() - 3, c.m_line) << e.what();
        }
    }
}

TEST(level_outline, every_shape_runs_clockwise_from_an_open_bottom_between_upright_sides)
{
    for (const char* shape : {"rect", "chamfer", "roof", "bay", "waist", "notch", "arch", "steps"}) {
        SCOPED_TRACE(shape);
        outline_spec shape_desc;
        shape_desc.m_shape = shape;
        shape_desc.m_half_width = 11.0f;
        const auto& p = make_outline(shape_desc).m_points;
        // At least four points are needed before p[1] and the mirrored index below can be read.
        ASSERT_GE(p.size(), 4u);
        float twice_area = 0.0f;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto a = p[i], b = p[(i + 1) % p.size()];
            // Adds up twice the signed area, which is negative for a clockwise outline. That order
            // is what puts the walls on the outer side of the edges.
            twice_area += a.x * b.y - a.y * b.x;
            EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 0.5f) << "edge " << i << " is too short for a wall";
            EXPECT_GE(a.y, 0.0f);
            // Point i is paired with the one equally far from the end, so the first point at x -11
            // requires the last at 11. The edge that closes the ring between them is the open
            // bottom.
            EXPECT_FLOAT_EQ(a.x, -p[p.size() - 1 - i].x) << "not mirrored about the centre line";
        }
        EXPECT_LT(twice_area, 0.0f);
        EXPECT_EQ(p.front().x, -11.0f);
        EXPECT_EQ(p.front().y, 0.0f);
        // The second point has the same x as the first, so the left side starts upright, and the
        // next check makes it at least 8 high.
        EXPECT_EQ(p[1].x, -11.0f);
        EXPECT_GE(p[1].y, 8.0f) << "the side wall at the bat line is too short";
    }
}

TEST(level_layout, trims_blocks_to_the_walls_and_refuses_a_level_left_without_bricks)
{
    // The first level is too wide, the second sits too low to keep a brick, and the third asks for
    // 10 * 15 * 3 = 450 bricks, above the 384 that the level data test allows.
    level_script s = parse_level_script(k_header +
                                        "level wide\nscene s\ncolours warm\nblock rows cols=16 rows=2 types=plain\n"
                                        "level low\nscene s\ncolours warm\nblock rows cols=4 rows=2 top=6 types=plain\n"
                                        "level many\nscene s\ncolours warm\n"
                                        "block rows cols=10 rows=15 layers=3 types=plain\n");
    const arena_desc wide = lay_out_level(s, s.m_levels[0], 1);
    // Sixteen columns are drawn; the outline of half width 12 keeps the middle ten.
    EXPECT_EQ(wide.m_bricks.size(), 2u * 10u);
    for (const brick_desc& b : wide.m_bricks)
        EXPECT_LT(std::fabs(b.m_placement.m_translation.x) + 1.0f + k_wall_clearance, 12.0f);
    EXPECT_THROW(lay_out_level(s, s.m_levels[1], 1), layout_error);
    EXPECT_THROW(lay_out_level(s, s.m_levels[2], 1), layout_error);
}

}  // namespace
