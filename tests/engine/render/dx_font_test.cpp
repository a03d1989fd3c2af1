/*
 * Checks how a colour is packed for drawing and how a font is made, measured, drawn and carried
 * through a device reset on the null device. Drawing is observed through the list of draws kept by
 * control(). The font follows the device as its resource: it draws nothing during a loss and works
 * again after the reset. If it cannot be created it stays a valid object with a null font, and its
 * calls have no effect.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/logging.h"
#include "engine/render/dx_font.h"
#include "tests/engine/render/null_device_fixture.h"

namespace vask {
namespace {

using testing::null_device_fixture;

// Collects the messages of the error channel while it lives. The appender holds this object's
// address, hence no copies, and the rule is removed before m_lines goes away.
class error_log {
public:
    error_log()
    {
        // Cached messages from earlier work are flushed first, so they are not delivered to the
        // new appender.
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            "error", [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~error_log() { log_manager::instance().remove_rule(m_rule); }
    error_log(const error_log&) = delete;
    error_log& operator=(const error_log&) = delete;

    std::vector<std::string> m_lines;

private:
    log_rule_id m_rule = 0;
};

using dx_font_test = null_device_fixture;

TEST(pack_argb_test, channels_are_clamped_and_rounded)
{
    // The input order is red, green, blue, alpha, while alpha ends up in the top byte. A channel
    // is scaled by 255 and rounded: 0.5 gives 127.5 and so 0x80, 0.2 gives 51 or 0x33, and 0.99
    // gives 252.45 or 0xFC.
    EXPECT_EQ(pack_argb({1.0f, 0.0f, 0.5f, 1.0f}), 0xFFFF0080u);
    EXPECT_EQ(pack_argb({2.0f, -1.0f, 0.2f, 0.0f}), 0x00FF0033u);
    EXPECT_EQ(pack_argb({0.99f, 0.001f, 0.0f, 0.5f}), 0x80FC0000u);
}

TEST_F(dx_font_test, point_sizes_become_bold_pixel_heights_at_96_dpi)
{
    dx9_device& device = make_device();
    struct row {
        std::wstring face;
        std::int32_t points;
        std::int32_t pixels;
        std::wstring kept_name;
    };
    // The height is points times 96 / 72, cut to a whole number: 12 gives 16, and 8 gives 10.67
    // and so 10. The 40-character name is cut to 31, which leaves room for the terminator in a
    // 32-character field.
    const row rows[] = {
        {L"Arial", 12, 16, L"Arial"},
        {L"Lucida", 8, 10, L"Lucida"},
        {std::wstring(40, L'x'), 9, 12, std::wstring(31, L'x')},
    };
    for (const row& r : rows) {
        dx_font f(device, r.face, r.points);
        EXPECT_EQ(f.height(), r.pixels);
        ASSERT_NE(f.font(), nullptr);
        d3dx::font_desc_w desc;
        f.font()->get_desc(desc);
        // A negative height asks for the character height without internal leading, as in GDI.
        EXPECT_EQ(desc.m_height, -r.pixels);
        EXPECT_EQ(desc.m_weight, 700u);
        EXPECT_EQ(desc.m_mip_levels, 1u);
        EXPECT_EQ(desc.m_char_set, 1);
        EXPECT_EQ(desc.m_quality, 4);
        EXPECT_EQ(std::wstring(desc.m_face_name), r.kept_name);
    }
}

TEST_F(dx_font_test, text_is_measured_and_drawn_and_follows_the_device_through_a_reset)
{
    dx9_device& device = make_device();
    dx_font f(device, L"Arial", 12);
    // An empty rectangle away from the origin, which shows that measuring keeps the corner and
    // moves only right and bottom.
    d3d9::rect extent{5, 7, 5, 7};
    f.measure_text(L"12.5 ms", extent);
    EXPECT_EQ(extent.m_left, 5);
    EXPECT_GT(extent.m_right, 5 + 30);
    EXPECT_GT(extent.m_bottom, 7 + 16);

    auto draw = [&] {
        // Cleared first, so the returned size counts the draws of this scene alone.
        control().m_draws.clear();
        m_d3d_device->begin_scene();
        f.draw_text({1.0f, 1.0f, 0.0f, 1.0f}, {0, 0, 800, 600}, L"12.5 ms");
        m_d3d_device->end_scene();
        return control().m_draws.size();
    };
    EXPECT_EQ(draw(), 1u);
    device.lose_resources();
    EXPECT_EQ(draw(), 0u);
    control().make_resettable();
    device.check_device();
    ASSERT_FALSE(device.lost());
    EXPECT_EQ(draw(), 1u);
}

TEST_F(dx_font_test, a_font_that_cannot_be_made_logs_an_error_and_does_nothing)
{
    dx9_device& device = make_device();
    // Without this texture format the font cannot be created. The default set-up returns straight
    // after the constructor, so only the creation fails.
    d3d9::null::current().m_texture_formats.erase(d3d9::format::k_a8r8g8b8);
    error_log errors;
    dx_font f(device, L"Arial", 12);
    d3d9::null::restore_default();
    EXPECT_EQ(f.font(), nullptr);
    EXPECT_EQ(errors.m_lines,
              std::vector<std::string>{"dx_font: failed to create font 'Arial' at 12 points: D3DERR_INVALIDCALL\n"});

    d3d9::rect extent{1, 2, 3, 4};
    f.measure_text(L"abc", extent);
    // The rectangle comes back as it was passed, not zeroed, so callers must not take it for a
    // measured size.
    EXPECT_EQ(extent.m_right, 3);
    EXPECT_EQ(extent.m_bottom, 4);
    m_d3d_device->begin_scene();
    f.draw_text({1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 100, 100}, L"abc");
    m_d3d_device->end_scene();
    EXPECT_TRUE(control().m_draws.empty());
    // A font that failed must not disturb the device's cycle by throwing on loss or reset.
    device.lose_resources();
    control().make_resettable();
    device.check_device();
    EXPECT_FALSE(device.lost());
}

}  // namespace
}  // namespace vask
