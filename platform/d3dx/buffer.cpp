/*
 * Makes zero-filled byte blocks whose memory belongs to a reference-counted object and is freed
 * with it.
 */
#include "platform/d3dx/buffer.h"

#include <memory>
#include <new>

#include "platform/win32/detail/ref_counted.h"

namespace d3dx {

namespace {

class memory_buffer final : public win32::ref_counted<buffer> {
public:
    memory_buffer(std::unique_ptr<std::byte[]> bytes, std::uint32_t size) : m_bytes(std::move(bytes)), m_size(size) {}

    void* get_buffer_pointer() override { return m_bytes.get(); }
    std::uint32_t get_buffer_size() override { return m_size; }

private:
    std::unique_ptr<std::byte[]> m_bytes;
    std::uint32_t m_size;
};

}  // namespace

hresult create_buffer(std::uint32_t size, buffer** out)
{
    if (!out)
        return d3d9::k_e_pointer;
    *out = nullptr;
    // Stays null for size 0, so an empty buffer succeeds and its pointer is null.
    std::unique_ptr<std::byte[]> bytes;
    if (size > 0) {
        // The trailing parentheses zero the bytes, and nothrow turns a failed allocation into the
        // error code below.
        bytes.reset(new (std::nothrow) std::byte[size]());
        if (!bytes)
            return d3d9::k_e_outofmemory;
    }
    *out = new memory_buffer(std::move(bytes), size);
    return d3d9::k_ok;
}

}  // namespace d3dx
