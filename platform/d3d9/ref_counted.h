#pragma once

#include <cstdint>

namespace d3d9 {

// add_ref / release of an interface whose object deletes itself at the last release.
template <class Interface>
class ref_counted : public Interface {
public:
    std::uint32_t add_ref() override { return ++m_refs; }
    std::uint32_t release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::uint32_t m_refs = 1;
};

}  // namespace d3d9
