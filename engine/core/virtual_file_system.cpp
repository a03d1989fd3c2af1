/*
 * Wraps PhysicsFS so that its failures come back as false, null or an empty list, with the text
 * available from last_error. A file is reached through open, whose file_stream settles in its
 * constructor whether the file is usable and how long it is; data() reads the bytes later from the
 * handle kept open until destruction.
 */
#include "engine/core/virtual_file_system.h"

#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"

#include <physfs.h>

#include <new>
#include <stdexcept>

namespace vask::vfs {

bool init(const std::string& program_path) { return PHYSFS_init(program_path.c_str()) != 0; }

bool deinit() { return PHYSFS_deinit() != 0; }

std::string last_error()
{
    // Fetching the code also clears it in PhysicsFS, so a second call after one failure returns an
    // empty text.
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_OK)
        return {};
    const char* text = PHYSFS_getErrorByCode(code);
    return text ? text : "";
}

std::vector<archive_type> supported_archive_types()
{
    std::vector<archive_type> types;
    for (const PHYSFS_ArchiveInfo** info = PHYSFS_supportedArchiveTypes(); info && *info; ++info)
        types.push_back({(*info)->extension, (*info)->description});
    return types;
}

bool mount(const std::string& path, const std::string& mount_point)
{
    return PHYSFS_mount(path.c_str(), mount_point.c_str(), 1) != 0;
}

bool unmount(const std::string& path) { return PHYSFS_unmount(path.c_str()) != 0; }

bool exists(std::wstring_view name) { return PHYSFS_exists(narrow(name).c_str()) != 0; }

bool is_directory(std::wstring_view name)
{
    PHYSFS_Stat st{};
    return PHYSFS_stat(narrow(name).c_str(), &st) != 0 && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

std::vector<std::wstring> enumerate(std::wstring_view folder)
{
    std::vector<std::wstring> names;
    char** list = PHYSFS_enumerateFiles(narrow(folder).c_str());
    if (!list)
        return names;
    for (char** name = list; *name; ++name)
        names.push_back(widen(*name));
    // PhysicsFS owns the list; the names were copied by widen before it is freed.
    PHYSFS_freeList(list);
    return names;
}

file_stream::file_stream(const std::wstring& name) : m_name(name), m_narrow_name(narrow(name))
{
    m_file = PHYSFS_openRead(m_narrow_name.c_str());
    if (!m_file)
        return;
    // A folder opens on some back-ends of PhysicsFS but has no contents to read.
    m_length = is_directory(name) ? -1 : PHYSFS_fileLength(m_file);
    if (m_length > std::int64_t{k_whole_file_limit}) {
        log_record(log_error()) << "file '" << m_name << "' is too large to read whole (" << m_length
                                << " bytes, the limit is " << k_whole_file_limit << ")\n";
        m_length = -1;
    }
    // All refusals meet here: a folder, an unknown length (-1) and an oversized file. The length
    // returns to 0 so that size() does not turn -1 into 4294967295.
    if (m_length < 0) {
        PHYSFS_close(m_file);
        m_file = nullptr;
        m_length = 0;
    }
}

file_stream::~file_stream()
{
    if (m_file)
        PHYSFS_close(m_file);
}

std::span<const std::uint8_t> file_stream::data()
{
    if (!m_file)
        return {};
    if (!m_read) {
        // Set before the attempt, so a failed read is not retried from a file position that may
        // have moved.
        m_read = true;
        // The nothrow form sends a lack of memory down the same path as a read error. An empty
        // file gets a non-null array and reads 0 of 0 bytes, which counts as success.
        m_contents.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(m_length)]);
        const auto wanted = static_cast<PHYSFS_sint64>(m_length);
        m_failed = !m_contents || PHYSFS_readBytes(m_file, m_contents.get(), static_cast<PHYSFS_uint64>(wanted)) != wanted;
        if (m_failed)
            m_contents.reset();
    }
    if (m_failed)
        throw std::runtime_error("cannot read '" + m_narrow_name + "' whole");
    return {m_contents.get(), static_cast<std::size_t>(m_length)};
}

read_stream_ptr open(const std::wstring& name)
{
    auto stream = std::make_unique<file_stream>(name);
    if (!stream->is_open())
        return nullptr;
    return stream;
}

void register_opener() { register_stream_opener(open); }

}  // namespace vask::vfs
