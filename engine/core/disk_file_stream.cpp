/*
 * Loads a regular file into m_bytes in the constructor and closes the descriptor again, so later
 * access is to memory alone. The size comes from fstat on the open descriptor, and read_all must
 * deliver exactly that many bytes before m_open becomes true.
 */
#include "engine/core/disk_file_stream.h"

#include "engine/core/log_channels.h"
#include "platform/win32/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vask {

namespace {

// Reads exactly out.size() bytes; false on an error or an early end.
bool read_all(int fd, std::vector<std::uint8_t>& out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file became shorter after its size was taken; without this test the loop
        // would not end.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

disk_file_stream::disk_file_stream(std::wstring name) : m_name(std::move(name))
{
    const int fd = ::open(win32::to_os_path(m_name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (st.st_size > off_t{k_whole_file_limit}) {
            log_record(log_error()) << "file '" << m_name << "' is too large to read whole (" << st.st_size
                                    << " bytes, the limit is " << k_whole_file_limit << ")\n";
        } else {
            m_bytes.resize(static_cast<std::size_t>(st.st_size));
            m_open = read_all(fd, m_bytes);
            // A partly filled buffer must not show through size and data.
            if (!m_open)
                m_bytes.clear();
        }
    }
    ::close(fd);
}

}  // namespace vask
