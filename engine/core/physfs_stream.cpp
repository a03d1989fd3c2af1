#include "engine/core/physfs_stream.h"

#include "engine/core/string_convert.h"

#include <physfs.h>

#include <new>

namespace vask {

physfs_stream::physfs_stream(const std::wstring& name) : m_name(name), m_narrow_name(narrow(name))
{
    m_file = PHYSFS_openRead(m_narrow_name.c_str());
    if (!m_file)
        return;
    // A folder opens on some back-ends of PhysicsFS but has no contents to read.
    PHYSFS_Stat stat{};
    const bool folder = PHYSFS_stat(m_narrow_name.c_str(), &stat) != 0 && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
    m_length = folder ? -1 : PHYSFS_fileLength(m_file);
    if (m_length < 0) {
        PHYSFS_close(m_file);
        m_file = nullptr;
        m_length = 0;
    }
}

physfs_stream::~physfs_stream()
{
    if (m_file)
        PHYSFS_close(m_file);
}

std::span<const std::uint8_t> physfs_stream::data()
{
    if (!m_read && m_file) {
        m_read = true;
        // A length too large to hold gives an empty range rather than an exception.
        m_contents.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_length)]);
        if (m_contents) {
            const PHYSFS_sint64 n = PHYSFS_readBytes(m_file, m_contents.get(), static_cast<PHYSFS_uint64>(m_length));
            m_bytes_read = n < 0 ? 0 : n;
        }
        // From here on size() tells what data() holds, also after a short read.
        m_length = m_bytes_read;
    }
    return {m_contents.get(), static_cast<std::size_t>(m_bytes_read)};
}

read_stream_ptr open_physfs_stream(const std::wstring& name)
{
    auto stream = std::make_unique<physfs_stream>(name);
    if (!stream->is_open())
        return nullptr;
    return stream;
}

void register_physfs_opener() { register_stream_opener(open_physfs_stream); }

}  // namespace vask
