/*
 * Moves bytes between callers and a held block, a Windows file handle or a growing vector, and
 * reports progress as byte counts. Reading advances a position through a view of the stream's
 * data. Writing a file loops until the block is out, and close or the destructor gives the handle
 * up.
 */
#include "engine/core/archive_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tessarin {

block_input::block_input(vask::read_stream_ptr stream) : m_stream(std::move(stream))
{
    // m_bytes is only a view, so m_stream has to stay held while it is read.
    if (m_stream)
        m_bytes = m_stream->data();
}

std::size_t block_input::read(void* buffer, std::size_t n)
{
    const std::size_t count = std::min<std::size_t>(n, m_bytes.size() - m_position);
    // An empty view may have a null data pointer, which memcpy must not get even for zero bytes.
    if (count != 0)
        std::memcpy(buffer, m_bytes.data() + m_position, count);
    m_position += count;
    return count;
}

file_output::file_output(const std::wstring& path)
    : m_handle(win32::create_file(path, win32::k_generic_write, win32::k_file_share_read, win32::k_create_always,
                                  win32::k_file_attribute_normal))
{
}

file_output::~file_output()
{
    if (is_open())
        win32::close_handle(m_handle);
}

bool file_output::close()
{
    if (!is_open())
        return false;
    const bool closed = win32::close_handle(m_handle);
    // Cleared even when closing failed, so that the destructor does not close the handle again.
    m_handle = win32::k_invalid_file_handle;
    return closed;
}

std::size_t file_output::write(const void* buffer, std::size_t n)
{
    // WriteFile takes a 32-bit count; longer blocks go in pieces.
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const auto piece =
            static_cast<std::uint32_t>(std::min<std::size_t>(n - done, std::numeric_limits<std::uint32_t>::max()));
        std::uint32_t written = 0;
        // One failed piece makes the whole write report 0, even when earlier pieces went out.
        if (!win32::write_file(m_handle, bytes + done, piece, &written))
            return 0;
        done += written;
    }
    return done;
}

std::unique_ptr<file_output> make_file_output(const std::wstring& path)
{
    return std::make_unique<file_output>(path);
}

std::size_t memory_output::write(const void* buffer, std::size_t n)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    return n;
}

}  // namespace tessarin
