/*
 * Fills a temporary file and renames it over the target once all steps have succeeded. m_fd
 * carries the state: -1 means there is nothing left to close or remove. Callers write as often as
 * they need and then commit; a failure in between is kept in m_failed.
 */
#include "engine/core/file_replacement.h"

#include "platform/win32/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vask {

namespace {

int create_exclusive(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

}  // namespace

file_replacement::file_replacement(std::wstring path)
    : m_path(win32::to_os_path(path)), m_temporary(m_path + ".tmp")
{
    m_fd = create_exclusive(m_temporary);
    // Only an existing name earns the second try; other errors leave m_fd at -1.
    if (m_fd < 0 && errno == EEXIST && ::unlink(m_temporary.c_str()) == 0)
        m_fd = create_exclusive(m_temporary);
}

file_replacement::~file_replacement() { discard(); }

bool file_replacement::write(const void* buffer, std::size_t n)
{
    if (m_fd < 0 || m_failed)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (n != 0) {
        const ssize_t written = ::write(m_fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_failed = true;
            return false;
        }
        bytes += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool file_replacement::commit()
{
    if (m_fd < 0 || m_failed) {
        discard();
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    const bool synced = ::fsync(m_fd) == 0;
    // Some file systems report a failed write only here.
    const bool closed = ::close(m_fd) == 0;
    // Makes the later discard in the destructor do nothing.
    m_fd = -1;
    if (!synced || !closed || std::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        ::unlink(m_temporary.c_str());
        return false;
    }
    return true;
}

void file_replacement::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_temporary.c_str());
    }
}

}  // namespace vask
