/*
 * Maps Windows-style file calls onto POSIX descriptors. The handle is the descriptor number
 * itself, so no table or lock is needed, and the caller owns it from create_file until
 * close_handle. Failures leave a Windows error code through set_last_error, mostly translated from
 * errno.
 */
#include "platform/win32/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32 {

namespace {

int descriptor(file_handle h) { return static_cast<int>(static_cast<std::intptr_t>(h)); }

file_handle fail_create(std::uint32_t code)
{
    set_last_error(code);
    return k_invalid_file_handle;
}

// Windows tells a missing file (2) from a missing folder (3).
bool folder_exists(const std::string& path)
{
    // For "save/a.txt" this tests "save", and for "/a.txt" the root. A bare name lies in the
    // current directory, which is taken to exist.
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    struct stat st;
    return ::stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

file_handle create_file(std::wstring_view path, std::uint32_t desired_access, std::uint32_t /*share_mode*/,
                        std::uint32_t creation_disposition, std::uint32_t /*flags_and_attributes*/)
{
    const bool reading = (desired_access & k_generic_read) != 0;
    const bool writing = (desired_access & k_generic_write) != 0;
    // Keeps the descriptor from leaking into programs started through exec.
    int flags = O_CLOEXEC;
    if (reading && writing)
        flags |= O_RDWR;
    else if (writing)
        flags |= O_WRONLY;
    else if (reading)
        flags |= O_RDONLY;
    else
        return fail_create(k_error_invalid_parameter);

    switch (creation_disposition) {
    case k_create_new: flags |= O_CREAT | O_EXCL; break;
    case k_create_always: flags |= O_CREAT | O_TRUNC; break;
    case k_open_existing: break;
    // With neither O_EXCL nor O_TRUNC, an existing file opens with its contents intact.
    case k_open_always: flags |= O_CREAT; break;
    case k_truncate_existing:
        if (!writing)
            return fail_create(k_error_invalid_parameter);
        flags |= O_TRUNC;
        break;
    default: return fail_create(k_error_invalid_parameter);
    }

    const std::string name = to_os_path(path);
    if (name.empty())
        return fail_create(k_error_path_not_found);
    const int fd = ::open(name.c_str(), flags, 0666);
    // Only ENOENT is ambiguous, so the folder is looked up in that case alone; other errors are
    // translated directly.
    if (fd < 0)
        return fail_create(errno == ENOENT && !folder_exists(name) ? k_error_path_not_found
                                                                    : error_code_from_errno(errno));
    return file_handle{fd};
}

bool write_file(file_handle h, const void* buffer, std::uint32_t count, std::uint32_t* written)
{
    std::uint32_t done = 0;
    bool ok = true;
    if (h == k_invalid_file_handle || (buffer == nullptr && count != 0)) {
        set_last_error(k_error_invalid_parameter);
        ok = false;
    }
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // One write may take fewer bytes than asked. With count 10 and 6 accepted, the next pass sends
    // the remaining 4 from offset 6. A count of 0 skips the loop and succeeds.
    while (ok && done < count) {
        const ssize_t n = ::write(descriptor(h), bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::uint32_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // A signal arrived before anything was written; done is unchanged, so the same range
            // is sent again.
            continue;
        } else {
            // A return of 0 sets no errno, so it gets a general failure code, and stopping there
            // keeps the loop from spinning.
            set_last_error(n < 0 ? error_code_from_errno(errno) : k_error_gen_failure);
            ok = false;
        }
    }
    if (written)
        *written = done;
    return ok;
}

bool close_handle(file_handle h)
{
    if (h == k_invalid_file_handle) {
        set_last_error(k_error_invalid_parameter);
        return false;
    }
    // After success the handle must not be used again, because the system may give the same number
    // to the next file opened.
    if (::close(descriptor(h)) != 0) {
        set_last_error(error_code_from_errno(errno));
        return false;
    }
    return true;
}

}  // namespace win32
