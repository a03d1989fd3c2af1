/*
 * Drives the DirectInput-style mouse through its null device, where tests inject movement,
 * buttons, loss and failures by hand. A device must get its data format, cooperative level and
 * buffer size before it is acquired, and set-up calls are refused from then on. While acquired,
 * injected input collects in the buffer until get_device_data takes it out. The injection script
 * is shared by the whole process, so the fixture clears it before and after each test.
 */
#include "platform/dinput/dinput.h"
#include "platform/dinput/null_mouse.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"

#include <gtest/gtest.h>

using namespace dinput;

namespace {

win32::lresult plain_procedure(win32::hwnd w, std::uint32_t m, win32::wparam wp, win32::lparam lp)
{
    return win32::def_window_proc(w, m, wp, lp);
}

// Gives each test a shown window and a mouse device that is not yet set up, so that tests can also
// check what happens when a set-up step is missing.
class mouse_device : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_null_mouse_script({});
        win32::wndclassex wc;
        wc.wnd_proc = &plain_procedure;
        wc.class_name = L"mouse_device_test";
        m_class = win32::register_class_ex(wc);
        m_window = win32::create_window_ex(0, m_class, L"w", win32::k_ws_caption, 0, 0, 100, 100, nullptr, nullptr,
                                           nullptr);
        // Acquiring at foreground level needs this window in front, and nothing later in the
        // set-up brings it there.
        win32::show_window(m_window, win32::k_sw_show);
        ASSERT_EQ(direct_input8_create(nullptr, k_directinput_version, k_iid_idirect_input8w, &m_input, nullptr), k_di_ok);
        ASSERT_EQ(m_input->create_device(k_guid_sys_mouse_em, &m_device, nullptr), k_di_ok);
    }

    // Releases in the reverse order of making: device, input object, window, then the class that
    // the window was made from.
    void TearDown() override
    {
        if (m_device)
            m_device->release();
        m_input->release();
        win32::destroy_window(m_window);
        win32::unregister_class(m_class, nullptr);
        set_null_mouse_script({});
    }

    // Format, exclusive foreground level and a buffer of `size` records.
    void set_up_device(std::uint32_t size)
    {
        ASSERT_EQ(m_device->set_data_format(&k_df_di_mouse), k_di_ok);
        ASSERT_EQ(m_device->set_cooperative_level(m_window, k_discl_exclusive | k_discl_foreground), k_di_ok);
        prop_dword p;
        // The call receives just the header's address; the wanted number of records sits in the
        // data field of the same structure.
        p.data = size;
        ASSERT_EQ(m_device->set_property(k_diprop_buffersize, &p.header), k_di_ok);
    }

    // The count goes both ways: it holds the room in data on entry and the number of records on
    // return. That is why tests set it again before each read.
    hresult read(device_object_data* data, std::uint32_t& count, std::uint32_t flags = 0)
    {
        return m_device->get_device_data(sizeof(device_object_data), data, &count, flags);
    }

    win32::atom m_class = 0;
    win32::hwnd m_window = nullptr;
    direct_input8* m_input = nullptr;
    direct_input_device8* m_device = nullptr;
};

}  // namespace

TEST(direct_input, create_checks_version_interface_and_device)
{
    direct_input8* input = nullptr;
    EXPECT_EQ(direct_input8_create(nullptr, 0x0700, k_iid_idirect_input8w, &input, nullptr), k_dierr_olddirectinputversion);
    // A device id is not an interface id, so this fails on the third argument although the version
    // is right.
    EXPECT_EQ(direct_input8_create(nullptr, k_directinput_version, k_guid_sys_mouse, &input, nullptr), k_dierr_invalidparam);
    ASSERT_EQ(direct_input8_create(nullptr, k_directinput_version, k_iid_idirect_input8w, &input, nullptr), k_di_ok);
    direct_input_device8* device = nullptr;
    const guid keyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    EXPECT_EQ(input->create_device(keyboard, &device, nullptr), k_dierr_devicenotreg);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(input->create_device(k_guid_sys_mouse, &device, nullptr), k_di_ok);
    // The null mouse exists from create_device until the last reference goes, and release returns
    // the number of references left.
    EXPECT_EQ(null_mouse_count(), 1);
    EXPECT_EQ(device->release(), 0u);
    EXPECT_EQ(null_mouse_count(), 0);
    input->release();
}

TEST_F(mouse_device, buffers_records_only_while_acquired)
{
    set_up_device(8);
    // Comes before acquire, so it must be dropped: the later reads find three records, not four.
    null_mouse_input({{k_dimofs_x, 5}});
    device_object_data data[8];
    std::uint32_t count = 8;
    EXPECT_EQ(read(data, count), k_dierr_notacquired);

    ASSERT_EQ(m_device->acquire(), k_di_ok);
    EXPECT_EQ(m_device->acquire(), k_di_noeffect);
    // Both movements go in with one call and so share a sequence number. The button press comes in
    // a second call and gets a higher one.
    null_mouse_input({{k_dimofs_x, 5}, {k_dimofs_y, -2}});
    null_mouse_input({{k_dimofs_button1, 0x80}});
    count = 8;
    // Peeking leaves the records in the buffer, so the plain read below finds the same three; the
    // read after that finds none and still succeeds.
    ASSERT_EQ(read(data, count, k_digdd_peek), k_di_ok);
    EXPECT_EQ(count, 3u);
    count = 8;
    ASSERT_EQ(read(data, count), k_di_ok);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(data[0].offset, k_dimofs_x);
    // Movement is signed but stored in an unsigned field, so -2 has to be cast back before it is
    // compared.
    EXPECT_EQ(static_cast<std::int32_t>(data[1].data), -2);
    EXPECT_EQ(data[0].sequence, data[1].sequence);  // one input event
    EXPECT_LT(data[1].sequence, data[2].sequence);
    EXPECT_EQ(data[2].data, 0x80u);
    count = 8;
    EXPECT_EQ(read(data, count), k_di_ok);
    EXPECT_EQ(count, 0u);
}

TEST_F(mouse_device, set_up_is_refused_while_acquired_and_buffer_overflow_is_reported)
{
    set_up_device(2);
    ASSERT_EQ(m_device->acquire(), k_di_ok);
    // Even the format that is already set is refused while the device is acquired.
    EXPECT_EQ(m_device->set_data_format(&k_df_di_mouse), k_dierr_acquired);
    EXPECT_EQ(m_device->set_event_notification(nullptr), k_dierr_acquired);
    prop_dword p;
    p.data = 4;
    EXPECT_EQ(m_device->set_property(k_diprop_buffersize, &p.header), k_dierr_acquired);

    // Three records go into a buffer of two, so 1 and 2 stay and 3 is dropped.
    null_mouse_input({{k_dimofs_x, 1}, {k_dimofs_x, 2}, {k_dimofs_x, 3}});
    device_object_data data[4];
    std::uint32_t count = 4;
    // Overflow is reported along with the records that were kept, and just once: the next read
    // returns plain success.
    EXPECT_EQ(read(data, count), k_di_bufferoverflow);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(data[1].data, 2u);  // the newest record was the one lost
    count = 4;
    EXPECT_EQ(read(data, count), k_di_ok);
}

TEST_F(mouse_device, loss_is_reported_once_then_not_acquired)
{
    set_up_device(8);
    const win32::handle event = win32::create_event(false, false);
    ASSERT_EQ(m_device->set_event_notification(event), k_di_ok);
    ASSERT_EQ(m_device->acquire(), k_di_ok);

    null_mouse_lose_input();
    // A timeout of zero means the event must already be signalled when the loss call returns.
    EXPECT_EQ(win32::wait_for_single_object(event, 0), win32::k_wait_object_0);  // the loss signals
    device_object_data data[8];
    std::uint32_t count = 8;
    // The first read after a loss tells of it and later ones only say that the device is not
    // acquired. Acquiring again is enough to recover, with no new set-up.
    EXPECT_EQ(read(data, count), k_dierr_inputlost);
    count = 8;
    EXPECT_EQ(read(data, count), k_dierr_notacquired);
    EXPECT_EQ(m_device->acquire(), k_di_ok);
    count = 8;
    EXPECT_EQ(read(data, count), k_di_ok);
    // The device stops taking input before the event it was told to signal is closed.
    m_device->unacquire();
    win32::close_handle(event);
}

TEST_F(mouse_device, foreground_level_needs_the_foreground)
{
    set_up_device(8);
    const win32::hwnd other =
        win32::create_window_ex(0, m_class, L"other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr);
    win32::set_foreground_window(other);
    // A refused acquire leaves the set-up as it was, so the same call succeeds once the window is
    // back in front.
    EXPECT_EQ(m_device->acquire(), k_dierr_otherapphasprio);
    win32::set_foreground_window(m_window);
    EXPECT_EQ(m_device->acquire(), k_di_ok);
    win32::destroy_window(other);
}

TEST_F(mouse_device, scripted_failures)
{
    null_mouse_script script;
    // Each failing acquire uses up one of the two, so the third attempt goes through.
    script.acquire_failures = 2;
    set_null_mouse_script(script);
    set_up_device(8);
    EXPECT_EQ(m_device->acquire(), k_dierr_otherapphasprio);
    EXPECT_EQ(m_device->acquire(), k_dierr_otherapphasprio);
    EXPECT_EQ(m_device->acquire(), k_di_ok);

    // Clearing the script first leaves the refusal of create_device as the one scripted failure.
    script = {};
    script.create_device = k_dierr_devicenotreg;
    set_null_mouse_script(script);
    direct_input_device8* device = nullptr;
    EXPECT_EQ(m_input->create_device(k_guid_sys_mouse_em, &device, nullptr), k_dierr_devicenotreg);
    EXPECT_EQ(device, nullptr);
}

TEST_F(mouse_device, only_the_mouse_format_and_a_whole_level_are_accepted)
{
    // The copy has the same contents and is still refused, so callers must pass k_df_di_mouse
    // itself.
    data_format other = k_df_di_mouse;
    EXPECT_EQ(m_device->set_data_format(&other), k_dierr_invalidparam);
    // A level needs both halves, exclusive or not and foreground or not; here the second half is
    // missing.
    EXPECT_EQ(m_device->set_cooperative_level(m_window, k_discl_exclusive), k_dierr_invalidparam);
    EXPECT_EQ(m_device->set_cooperative_level(nullptr, k_discl_exclusive | k_discl_foreground), k_dierr_invalidparam);
    EXPECT_EQ(m_device->acquire(), k_dierr_invalidparam);  // no format yet
}
