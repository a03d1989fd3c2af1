#pragma once

// Holder of one reference to a reference-counted platform interface (Direct3D,
// DirectSound, DirectInput objects), released when the holder goes.

#include <utility>

namespace vask {

template <class T>
class com_ptr {
public:
    com_ptr() noexcept = default;
    // Takes over a reference the caller already holds (what a creating call hands out).
    explicit com_ptr(T* adopted) noexcept : m_ptr(adopted) {}
    com_ptr(const com_ptr& other) noexcept : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->add_ref();
    }
    com_ptr(com_ptr&& other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    com_ptr& operator=(com_ptr other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }
    ~com_ptr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // A new reference to an object someone else holds.
    static com_ptr share(T* p) noexcept
    {
        if (p)
            p->add_ref();
        return com_ptr(p);
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }

    void reset(T* adopted = nullptr) noexcept { com_ptr(adopted).swap(*this); }
    // The out parameter of a creating or getting call; the old reference is released first.
    T** put() noexcept
    {
        reset();
        return &m_ptr;
    }
    // Gives the reference up to the caller.
    T* detach() noexcept { return std::exchange(m_ptr, nullptr); }
    void swap(com_ptr& other) noexcept { std::swap(m_ptr, other.m_ptr); }

private:
    T* m_ptr = nullptr;
};

}  // namespace vask
