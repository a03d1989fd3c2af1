/*
 * Maps a whole disk file read-only and lends out its bytes without copying them. Each step that
 * fails ends the constructor early, with no exception, and leaves the stream not open, so data()
 * then gives an empty span.
 */
#include "engine/core/mapped_file_stream.h"

namespace vask {

mapped_file_stream::view::~view()
{
    if (m_base)
        win32::unmap_view_of_file(m_base);
}

mapped_file_stream::mapped_file_stream(std::wstring name) : m_name(std::move(name))
{
    const win32::file_handle file = win32::create_file(m_name, win32::k_generic_read, win32::k_file_share_read,
                                                       win32::k_open_existing, win32::k_file_flag_sequential_scan);
    if (file == win32::k_invalid_file_handle)
        return;
    std::uint32_t high = 0;
    m_file_size = win32::get_file_size(file, &high);
    // A non-zero high word means 4 GiB or more, beyond the 32-bit size.
    if (m_file_size != win32::k_invalid_file_size && high == 0)
        m_mapping = win32::create_file_mapping(file, win32::k_page_readonly, 0, 0);
    // The mapping object keeps the file's contents reachable by itself, so the handle is closed
    // whether or not the mapping succeeded.
    win32::close_handle(file);
    if (m_mapping == win32::k_null_mapping_handle)
        return;
    m_view = std::make_shared<view>();
    m_view->m_base = static_cast<const std::uint8_t*>(
        win32::map_view_of_file(m_mapping, win32::k_file_map_read, 0, 0, m_file_size));
    if (m_view->m_base)
        m_view->m_bytes = m_file_size;
}

mapped_file_stream::~mapped_file_stream()
{
    // Drops the view and so unmaps the bytes: a span from data() must not outlive the stream.
    m_view.reset();
    if (m_mapping != win32::k_null_mapping_handle)
        win32::close_handle(m_mapping);
}

std::span<const std::uint8_t> mapped_file_stream::data()
{
    if (!is_open())
        return {};
    return {m_view->m_base, m_view->m_bytes};
}

}  // namespace vask
