#pragma once

// The engine's folder names, system reads, existence tests and path splitting. All
// paths are wide strings; '/' and '\' are both separators.

#include <string>
#include <string_view>

namespace vask {

// Folders of the virtual file system and of the user, process-wide.
extern std::wstring data_folder;         // "data/"
extern std::wstring config_folder;       // "config/"
extern std::wstring app_data_subfolder;  // "Tolvex/Quillent/"
// The program's folder with its trailing separator, set by start-up; until then a
// text that names no folder.
extern std::wstring exe_folder;

// System reads; each is empty when the call fails.
std::wstring current_directory();
// The program's own path.
std::wstring module_file_name();
// The per-user application-data folder (created when missing), without a trailing
// separator: start-up appends one.
std::wstring app_data_folder();
std::wstring user_name();
// The folder for temporary files, with a trailing separator.
std::wstring temp_folder();

// Whether the last system error still allows that the path exists: false for the
// "not found", "not ready", "bad net path", "invalid parameter" and "invalid name"
// codes, true for every other code (a path that cannot be read may well be there).
bool last_error_not_missing();
// The disk test: the attributes can be read, or the failure is not one of "missing".
bool disk_exists(std::wstring_view path);

// Tests in the virtual file system, on the narrowed path.
bool vfs_exists(std::wstring_view path);
// Also true for a path that does not exist.
bool vfs_not_directory(std::wstring_view path);

// Up to and including the last separator; empty when there is none.
std::wstring directory_of(std::wstring_view path);
// Before the last '.'; the whole name when there is none.
std::wstring strip_extension(std::wstring_view name);
// After the last '.'; the whole name when there is none.
std::wstring extension_of(std::wstring_view name);
std::wstring to_backslashes(std::wstring_view path);

// Makes the folder and every missing parent. A path with a trailing separator
// reports false on the call that makes it (the last step creates the same folder a
// second time) and true on the next one; callers only log that result.
bool create_directories(std::wstring_view path);

}  // namespace vask
