#pragma once

// DirectInput 8, as far as the program uses it: the system mouse in buffered
// mode. A device made while the null back-end is selected is fed by tests
// (null_mouse.h); one made under the real back-end is fed from the SDL event pump
// of the window service. Either keeps its records under its own lock, so the
// reader thread and the main thread may call it at once.

#include "platform/win32/handles.h"

#include <cstdint>

namespace dinput {

using win32::hresult;

struct guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};
bool operator==(const guid& a, const guid& b);

inline constexpr guid k_iid_idirect_input8w{0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
inline constexpr guid k_guid_sys_mouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
inline constexpr guid k_guid_sys_mouse_em{0x6F1D2B80, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

constexpr std::uint32_t k_directinput_version = 0x0800;

constexpr hresult k_di_ok = 0;
constexpr hresult k_di_noeffect = 1;        // S_FALSE: already so
constexpr hresult k_di_bufferoverflow = 1;  // S_FALSE: records were lost since the last read
constexpr hresult k_dierr_otherapphasprio = static_cast<hresult>(0x80070005);
constexpr hresult k_dierr_notacquired = static_cast<hresult>(0x8007000C);
constexpr hresult k_dierr_notinitialized = static_cast<hresult>(0x80070015);
constexpr hresult k_dierr_inputlost = static_cast<hresult>(0x8007001E);
constexpr hresult k_dierr_invalidparam = static_cast<hresult>(0x80070057);
constexpr hresult k_dierr_acquired = static_cast<hresult>(0x800700AA);
constexpr hresult k_dierr_olddirectinputversion = static_cast<hresult>(0x8007047E);
constexpr hresult k_dierr_devicenotreg = static_cast<hresult>(0x80040154);
constexpr hresult k_dierr_notbuffered = static_cast<hresult>(0x80040207);

// Cooperative levels.
constexpr std::uint32_t k_discl_exclusive = 0x01;
constexpr std::uint32_t k_discl_nonexclusive = 0x02;
constexpr std::uint32_t k_discl_foreground = 0x04;
constexpr std::uint32_t k_discl_background = 0x08;
constexpr std::uint32_t k_discl_nowinkey = 0x10;

// Offsets of the mouse's objects in the DIMOUSESTATE layout (the record offsets
// of buffered data).
constexpr std::uint32_t k_dimofs_x = 0;
constexpr std::uint32_t k_dimofs_y = 4;
constexpr std::uint32_t k_dimofs_z = 8;
constexpr std::uint32_t k_dimofs_button0 = 12;
constexpr std::uint32_t k_dimofs_button1 = 13;
constexpr std::uint32_t k_dimofs_button2 = 14;
constexpr std::uint32_t k_dimofs_button3 = 15;
constexpr std::uint32_t k_dimofs_button4 = 16;
constexpr std::uint32_t k_dimofs_button5 = 17;
constexpr std::uint32_t k_dimofs_button6 = 18;
constexpr std::uint32_t k_dimofs_button7 = 19;

// get_device_data flags.
constexpr std::uint32_t k_digdd_peek = 0x01;

// Data formats.
constexpr std::uint32_t k_didf_absaxis = 0x01;
constexpr std::uint32_t k_didf_relaxis = 0x02;

struct object_data_format {
    const guid* type = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t type_flags = 0;
    std::uint32_t flags = 0;
};

struct data_format {
    std::uint32_t size = sizeof(data_format);
    std::uint32_t object_size = sizeof(object_data_format);
    std::uint32_t flags = 0;
    std::uint32_t data_size = 0;
    std::uint32_t object_count = 0;
    const object_data_format* objects = nullptr;
};

// x, y and z (wheel) as relative axes and four buttons: 16 bytes of state.
extern const data_format k_df_di_mouse;

// Properties.
using property_id = std::uintptr_t;
constexpr property_id k_diprop_buffersize = 1;

constexpr std::uint32_t k_diph_device = 0;

struct prop_header {
    std::uint32_t size = 0;
    std::uint32_t header_size = sizeof(prop_header);
    std::uint32_t object = 0;
    std::uint32_t how = k_diph_device;
};

struct prop_dword {
    prop_header header{sizeof(prop_dword), sizeof(prop_header), 0, k_diph_device};
    std::uint32_t data = 0;
};

// One buffered record. Its size is a pointer larger on 64-bit systems than the
// 20 bytes of 32-bit Windows; pass sizeof(device_object_data).
struct device_object_data {
    std::uint32_t offset = 0;    // DIMOFS_*
    std::uint32_t data = 0;      // axis delta (signed) or button state (0x80 down)
    std::uint32_t timestamp = 0; // milliseconds
    std::uint32_t sequence = 0;  // increases by one per input event
    std::uintptr_t app_data = 0;
};

class direct_input_device8 {
public:
    virtual std::uint32_t add_ref() = 0;
    virtual std::uint32_t release() = 0;

    // Only k_df_di_mouse is accepted. Refused while acquired.
    virtual hresult set_data_format(const data_format* format) = 0;
    // Exactly one of exclusive and non-exclusive and one of foreground and
    // background; exclusive or foreground needs a window.
    virtual hresult set_cooperative_level(win32::hwnd window, std::uint32_t flags) = 0;
    // The event is set whenever records arrive and when the device loses
    // acquisition. Refused while acquired; null stops the notification.
    virtual hresult set_event_notification(win32::handle event) = 0;
    // k_diprop_buffersize with a prop_dword. Refused while acquired.
    virtual hresult set_property(property_id property, const prop_header* header) = 0;
    virtual hresult get_property(property_id property, prop_header* header) = 0;
    // A foreground level fails with k_dierr_otherapphasprio while the window is not
    // the foreground window. k_di_noeffect when already acquired.
    virtual hresult acquire() = 0;
    virtual hresult unacquire() = 0;
    // Takes up to *count records (or peeks with k_digdd_peek); *count receives the
    // number taken. After the device lost acquisition the first call gives
    // k_dierr_inputlost, later ones k_dierr_notacquired. data null with *count
    // win32::k_infinite flushes the buffer.
    virtual hresult get_device_data(std::uint32_t object_data_size, device_object_data* data,
                                    std::uint32_t* count, std::uint32_t flags) = 0;

protected:
    virtual ~direct_input_device8() = default;
};

class direct_input8 {
public:
    virtual std::uint32_t add_ref() = 0;
    virtual std::uint32_t release() = 0;
    // k_guid_sys_mouse and k_guid_sys_mouse_em give the system mouse; other devices
    // are not registered (k_dierr_devicenotreg).
    virtual hresult create_device(const guid& device, direct_input_device8** out, void* outer) = 0;

protected:
    virtual ~direct_input8() = default;
};

// version must be k_directinput_version and interface k_iid_idirect_input8w.
hresult direct_input8_create(win32::hinstance instance, std::uint32_t version, const guid& interface_id,
                             direct_input8** out, void* outer);

}  // namespace dinput
