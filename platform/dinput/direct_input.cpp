#include "platform/dinput/direct_input.h"

#include "platform/win32/backend.h"

#include <atomic>
#include <cstring>

namespace dinput {

namespace {

const object_data_format k_mouse_objects[] = {
    {nullptr, DIMOFS_X, 0, 0},       {nullptr, DIMOFS_Y, 0, 0},       {nullptr, DIMOFS_Z, 0, 0},
    {nullptr, DIMOFS_BUTTON0, 0, 0}, {nullptr, DIMOFS_BUTTON1, 0, 0}, {nullptr, DIMOFS_BUTTON2, 0, 0},
    {nullptr, DIMOFS_BUTTON3, 0, 0},
};

class direct_input final : public direct_input8 {
public:
    explicit direct_input(bool real) : m_real(real) {}

    std::uint32_t add_ref() override { return ++m_references; }
    std::uint32_t release() override
    {
        const std::uint32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    hresult create_device(const guid& device, direct_input_device8** out, void* outer) override
    {
        if (!out || outer)
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        if (!(device == GUID_SysMouse) && !(device == GUID_SysMouseEm))
            return DIERR_DEVICENOTREG;
        return m_real ? detail::create_sdl_mouse(out) : detail::create_null_mouse(out);
    }

private:
    ~direct_input() override = default;

    std::atomic<std::uint32_t> m_references{1};
    bool m_real;
};

}  // namespace

const data_format c_dfDIMouse{sizeof(data_format), sizeof(object_data_format), DIDF_RELAXIS, 16,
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
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (!(interface_id == IID_IDirectInput8W))
        return DIERR_INVALIDPARAM;
    *out = new direct_input(win32::current_backend() == win32::backend::k_real);
    return DI_OK;
}

}  // namespace dinput
