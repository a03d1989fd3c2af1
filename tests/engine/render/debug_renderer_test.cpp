/*
 * Tests the debug renderer on a null device: its box and sphere meshes must go on device loss and
 * come back with the same shape on reset, and its circle table must close. The last part shows
 * that the free queue functions do nothing while no shared renderer exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/debug_renderer.h"
#include "null_device_fixture.h"

namespace vask {
namespace {

class debug_renderer_test : public testing::null_device_fixture {};

// Reads the count without changing it: add_ref raises it by one and release returns what is left.
std::uint32_t references(d3d9::unknown* object)
{
    object->add_ref();
    return object->release();
}

TEST_F(debug_renderer_test, the_box_and_the_sphere_follow_the_device_through_loss_and_reset)
{
    make_device();
    effect_entry effect{{1, L"vis_debug"}, nullptr};
    auto renderer = std::make_unique<debug_renderer>(*m_device, &effect);
    EXPECT_EQ(renderer->effect(), &effect);
    // 8 points at 96 pixels per inch.
    EXPECT_EQ(renderer->font().height(), 10);
    ASSERT_NE(renderer->font().font(), nullptr);
    // Dereferences both meshes, so call it only after checking that neither is null.
    const auto counts = [&] {
        return std::array<std::uint32_t, 4>{renderer->box()->get_num_vertices(), renderer->box()->get_num_faces(),
                                            renderer->sphere()->get_num_vertices(),
                                            renderer->sphere()->get_num_faces()};
    };
    ASSERT_NE(renderer->box(), nullptr);
    ASSERT_NE(renderer->sphere(), nullptr);
    // The box has 6 sides with 4 vertices and 2 triangles each. The sphere has 42 ring vertices
    // plus 2 poles, and 2 * 42 triangles.
    EXPECT_EQ(counts(), (std::array<std::uint32_t, 4>{24, 12, 44, 84}));
    EXPECT_EQ(references(renderer->box()), 1u);

    m_device->lose_resources();
    EXPECT_EQ(renderer->box(), nullptr);
    EXPECT_EQ(renderer->sphere(), nullptr);
    m_device->reset_device();
    ASSERT_NE(renderer->box(), nullptr);
    ASSERT_NE(renderer->sphere(), nullptr);
    EXPECT_EQ(counts(), (std::array<std::uint32_t, 4>{24, 12, 44, 84}));

    // Leaving a working device releases both; the fixture then finds every object gone.
    renderer.reset();
}

TEST_F(debug_renderer_test, the_circle_closes_and_game_code_queues_nothing_without_a_renderer)
{
    make_device();
    debug_renderer renderer(*m_device, nullptr);
    const auto& table = renderer.circle_table();
    // 48 segments need 49 points, the last repeating the first. Points are (sin, cos, 0), so point
    // 12 is a quarter turn at (1, 0) and one step is 2 * pi / 48 = 0.1309.
    ASSERT_EQ(table.size(), 49u);
    EXPECT_FLOAT_EQ(table[0][0], 0.0f);
    EXPECT_FLOAT_EQ(table[0][1], 1.0f);
    EXPECT_FLOAT_EQ(table[12][0], 1.0f);
    EXPECT_NEAR(table[12][1], 0.0f, 1e-6f);
    EXPECT_NEAR(table[48][0], table[0][0], 1e-6f);
    EXPECT_FLOAT_EQ(table[48][1], table[0][1]);
    EXPECT_NEAR(std::atan2(table[1][0], table[1][1]), 0.1308997f, 1e-6f);
    for (const auto& p : table)
        EXPECT_EQ(p[2], 0.0f);

    // Constructing a renderer directly does not make it the shared one, so the calls below must
    // leave its lists empty.
    ASSERT_EQ(shared_debug_renderer(), nullptr);
    queue_debug_circle({{1.0f, 2.0f}, 3.0f, {1, 0, 0, 1}});
    queue_debug_text({{0.0f, 0.0f}, L"out of the arena", {1, 1, 1, 1}});
    EXPECT_TRUE(renderer.circles().empty());
    EXPECT_TRUE(renderer.texts().empty());
}

}  // namespace
}  // namespace vask
