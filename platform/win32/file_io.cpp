#include "platform/win32/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win32 {

namespace {

void append_utf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int descriptor(file_handle h) { return static_cast<int>(static_cast<std::intptr_t>(h)); }

}  // namespace

std::string native_path(std::wstring_view path)
{
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const std::uint32_t unit = static_cast<std::uint32_t>(path[i]) & 0xFFFF;
        if (unit == '\\') {
            out.push_back('/');
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < path.size() &&
                   (static_cast<std::uint32_t>(path[i + 1]) & 0xFC00) == 0xDC00) {
            const std::uint32_t low = static_cast<std::uint32_t>(path[i + 1]) & 0xFFFF;
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

file_handle create_file(std::wstring_view path, std::uint32_t desired_access, std::uint32_t /*share_mode*/,
                   std::uint32_t creation_disposition, std::uint32_t /*flags_and_attributes*/)
{
    const bool reading = (desired_access & k_generic_read) != 0;
    const bool writing = (desired_access & k_generic_write) != 0;
    int flags = O_CLOEXEC;
    if (reading && writing)
        flags |= O_RDWR;
    else if (writing)
        flags |= O_WRONLY;
    else if (reading)
        flags |= O_RDONLY;
    else
        return k_invalid_file_handle;

    switch (creation_disposition) {
    case k_create_new: flags |= O_CREAT | O_EXCL; break;
    case k_create_always: flags |= O_CREAT | O_TRUNC; break;
    case k_open_existing: break;
    case k_open_always: flags |= O_CREAT; break;
    case k_truncate_existing:
        if (!writing)
            return k_invalid_file_handle;
        flags |= O_TRUNC;
        break;
    default: return k_invalid_file_handle;
    }

    const std::string name = native_path(path);
    if (name.empty())
        return k_invalid_file_handle;
    const int fd = ::open(name.c_str(), flags, 0666);
    return fd < 0 ? k_invalid_file_handle : file_handle{fd};
}

bool write_file(file_handle h, const void* buffer, std::uint32_t count, std::uint32_t* written)
{
    std::uint32_t done = 0;
    bool ok = h != k_invalid_file_handle && (buffer != nullptr || count == 0);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (ok && done < count) {
        const ssize_t n = ::write(descriptor(h), bytes + done, count - done);
        if (n > 0)
            done += static_cast<std::uint32_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    if (written)
        *written = done;
    return ok;
}

bool close_handle(file_handle h)
{
    if (h == k_invalid_file_handle)
        return false;
    return ::close(descriptor(h)) == 0;
}

}  // namespace win32
