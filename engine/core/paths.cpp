#include "engine/core/paths.h"

#include "engine/core/virtual_file_system.h"
#include "platform/win32/system.h"

#include <vector>

namespace vask {

std::wstring data_folder = L"data/";
std::wstring config_folder = L"config/";
std::wstring app_data_subfolder = L"Tolvex/Quillent/";
std::wstring exe_folder = L"?:*:?";

namespace {
constexpr std::wstring_view k_separators = L"/\\";
}  // namespace

std::wstring current_directory() { return win32::get_current_directory(); }

std::wstring module_file_name() { return win32::get_module_file_name(); }

std::wstring app_data_folder() { return win32::sh_get_special_folder_path(win32::k_csidl_appdata, true); }

std::wstring user_name() { return win32::get_user_name(); }

std::wstring temp_folder() { return win32::get_temp_path(); }

bool last_error_not_missing()
{
    switch (win32::get_last_error()) {
    case win32::k_error_file_not_found:
    case win32::k_error_path_not_found:
    case win32::k_error_not_ready:
    case win32::k_error_bad_netpath:
    case win32::k_error_invalid_parameter:
    case win32::k_error_invalid_name:
        return false;
    default:
        return true;
    }
}

bool disk_exists(std::wstring_view path)
{
    return win32::get_file_attributes(path) != win32::k_invalid_file_attributes || last_error_not_missing();
}

bool vfs_exists(std::wstring_view path) { return vfs::exists(path); }

bool vfs_not_directory(std::wstring_view path) { return !vfs::is_directory(path); }

std::wstring directory_of(std::wstring_view path)
{
    const std::size_t sep = path.find_last_of(k_separators);
    return sep == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, sep + 1));
}

std::wstring strip_extension(std::wstring_view name)
{
    const std::size_t dot = name.rfind(L'.');
    return std::wstring(dot == std::wstring_view::npos ? name : name.substr(0, dot));
}

std::wstring extension_of(std::wstring_view name)
{
    const std::size_t dot = name.rfind(L'.');
    return std::wstring(dot == std::wstring_view::npos ? name : name.substr(dot + 1));
}

std::wstring to_backslashes(std::wstring_view path)
{
    std::wstring out(path);
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

bool create_directories(std::wstring_view path)
{
    // Up to the nearest existing ancestor (the root, or a last piece without a separator),
    // then down again creating each folder: the calls of the recursive form, in its
    // order, without a stack frame per separator.
    std::vector<std::size_t> to_create;
    std::wstring_view current = path;
    bool ok = false;
    for (;;) {
        if (disk_exists(current)) {
            ok = true;
            break;
        }
        const std::size_t sep = current.find_last_of(k_separators);
        if (sep == std::wstring_view::npos) {
            ok = win32::create_directory(current);
            break;
        }
        to_create.push_back(current.size());
        // A separator in front is the root, which exists: walking on would test the
        // empty name, which does not, and make nothing.
        if (sep == 0) {
            ok = true;
            break;
        }
        current = current.substr(0, sep);
    }
    for (auto it = to_create.rbegin(); ok && it != to_create.rend(); ++it)
        ok = win32::create_directory(path.substr(0, *it));
    return ok;
}

}  // namespace vask
