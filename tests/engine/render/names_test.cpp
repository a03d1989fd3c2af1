/*
 * Pins the exact text produced for Direct3D values: format names, creation flags, display modes
 * and error messages. The tests call free functions with literal values and need no device. Values
 * without a name are covered too, as they lead to a fallback text or are left out.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "engine/render/d3d_error.h"
#include "engine/render/d3d_names.h"

namespace vask {
namespace {

using d3d9::format;

TEST(format_name, every_listed_format_by_its_own_name_and_unknown_otherwise)
{
    struct row {
        format m_format;
        const wchar_t* m_name;
    };
    // The last two values match no listed format and get the same text as k_unknown.
    const row rows[] = {
        {format::k_x8r8g8b8, L"D3DFMT_X8R8G8B8"},
        {format::k_d24s8, L"D3DFMT_D24S8"},
        {format::k_dxt1, L"D3DFMT_DXT1"},
        {format::k_p8, L"D3DFMT_P8"},
        {format::k_v16u16, L"D3DFMT_V16U16"},
        {format::k_index16, L"D3DFMT_INDEX16"},
        {format::k_a32b32g32r32f, L"D3DFMT_A32B32G32R32F"},
        {format::k_unknown, L"D3DFMT_UNKNOWN"},
        {static_cast<format>(12345), L"D3DFMT_UNKNOWN"},
        {static_cast<format>(0xFFFFFFFFu), L"D3DFMT_UNKNOWN"},
    };
    for (const row& r : rows)
        EXPECT_EQ(format_name(r.m_format), r.m_name);
}

TEST(behaviour_flag_names, joined_in_their_order)
{
    EXPECT_EQ(behaviour_flag_names(0), "");
    // 0x50 is 0x40 for hardware processing plus 0x10 for a pure device. Names come in alphabetical
    // order, not by bit value.
    EXPECT_EQ(behaviour_flag_names(0x50), "D3DCREATE_HARDWARE_VERTEXPROCESSING|D3DCREATE_PUREDEVICE");
    EXPECT_EQ(behaviour_flag_names(0x20), "D3DCREATE_SOFTWARE_VERTEXPROCESSING");
    EXPECT_EQ(behaviour_flag_names(0x84), "D3DCREATE_MIXED_VERTEXPROCESSING|D3DCREATE_MULTITHREADED");
    // Twelve bits are set but ten names come out: 0x1 and 0x8 have none and leave no empty field
    // between the bars.
    EXPECT_EQ(behaviour_flag_names(0xFFF),
              "D3DCREATE_ADAPTERGROUP_DEVICE|D3DCREATE_DISABLE_DRIVER_MANAGEMENT|"
              "D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX|D3DCREATE_FPU_PRESERVE|D3DCREATE_HARDWARE_VERTEXPROCESSING|"
              "D3DCREATE_MIXED_VERTEXPROCESSING|D3DCREATE_MULTITHREADED|D3DCREATE_NOWINDOWCHANGES|"
              "D3DCREATE_PUREDEVICE|D3DCREATE_SOFTWARE_VERTEXPROCESSING");
}

TEST(write_display_mode, size_rate_and_format)
{
    std::ostringstream out;
    // The colon after the format is part of the expected text.
    write_display_mode(out, {1024, 768, 60, format::k_x8r8g8b8});
    EXPECT_EQ(out.str(), "1024x768@60:D3DFMT_X8R8G8B8:");
}

TEST(throw_d3d_error, message_name_and_description)
{
    struct row {
        d3d9::hresult m_hr;
        const char* m_text;
    };
    // A code without a known name still throws, with a generic name and description after the
    // caller's message.
    const row rows[] = {
        {d3d9::k_err_device_lost,
         "Cannot reset device (D3DERR_DEVICELOST: The device has been lost but cannot be reset at this time.)"},
        {0x1234, "Cannot reset device (Unknown: Unknown error.)"},
    };
    for (const row& r : rows) {
        try {
            throw_d3d_error(r.m_hr, L"Cannot reset device");
            // Reached only if the call returns normally, which would otherwise let the row pass
            // unchecked.
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), r.m_text);
        }
    }
}

}  // namespace
}  // namespace vask
