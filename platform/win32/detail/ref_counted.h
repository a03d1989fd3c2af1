#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// add_ref / release of a reference-counted interface (Direct3D, DirectInput, ...)
// whose object deletes itself at the last release. The count is atomic, so
// references may be taken and dropped on any thread.

#include <atomic>
#include <cstdint>

namespace win32 {

template <class Interface>
class ref_counted : public Interface {
public:
    std::uint32_t add_ref() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t release() override
    {
        const std::uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ref_counted() = default;
    ~ref_counted() override = default;

private:
    std::atomic<std::uint32_t> m_refs{1};
};

}  // namespace win32
