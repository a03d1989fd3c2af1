/*
 * Creates the DirectInput root object and, through it, mouse devices. direct_input8_create checks
 * the version and the interface, reads the current win32 back-end once and stores the answer in
 * the object. create_device then picks the SDL mouse or the null mouse from that stored answer, so
 * a later change of back-end does not affect an object already made.
 */
#include "platform/dinput/detail/direct_input.h"
#include "platform/win32/detail/ref_counted.h"

#include "platform/win32/backend.h"

#include <atomic>
#include <cstring>

namespace dinput {

namespace {

const object_data_format k_mouse_objects[] = {
    {nullptr, k_dimofs_x, 0, 0},       {nullptr, k_dimofs_y, 0, 0},       {nullptr, k_dimofs_z, 0, 0},
    {nullptr, k_dimofs_button0, 0, 0}, {nullptr, k_dimofs_button1, 0, 0}, {nullptr, k_dimofs_button2, 0, 0},
    {nullptr, k_dimofs_button3, 0, 0},
};

class direct_input final : public win32::ref_counted<direct_input8> {
public:
    explicit direct_input(bool real) : m_real(real) {}

    hresult create_device(const guid& device, direct_input_device8** out, void* outer) override
    {
        // Aggregation is not supported, so a non-null outer is refused before *out is touched.
        if (!out || outer)
            return k_dierr_invalidparam;
        *out = nullptr;
        // Both GUIDs lead to the same maker; the choice between them changes nothing in the
        // device.
        if (!(device == k_guid_sys_mouse) && !(device == k_guid_sys_mouse_em))
            return k_dierr_devicenotreg;
        return m_real ? detail::create_sdl_mouse(out) : detail::create_null_mouse(out);
    }

private:
    ~direct_input() override = default;

    bool m_real;
};

}  // namespace

// system_mouse::set_data_format compares addresses, so callers must pass this very object; an
// equal copy is refused.
const data_format k_df_di_mouse{sizeof(data_format), sizeof(object_data_format), k_didf_relaxis, 16,
                              sizeof(k_mouse_objects) / sizeof(k_mouse_objects[0]), k_mouse_objects};

bool operator==(const guid& a, const guid& b)
{
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

hresult direct_input8_create(win32::hinstance, std::uint32_t version, const guid& interface_id, direct_input8** out,
                             void* outer)
{
    if (!out || outer)
        return k_dierr_invalidparam;
    *out = nullptr;
    if (version != k_directinput_version)
        return k_dierr_olddirectinputversion;
    if (!(interface_id == k_iid_idirect_input8w))
        return k_dierr_invalidparam;
    *out = new direct_input(win32::current_backend() == win32::backend::k_real);
    return k_di_ok;
}

}  // namespace dinput
