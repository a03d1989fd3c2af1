#include "game/app/start_up.h"

#include "engine/core/command_line.h"
#include "engine/core/compat.h"
#include "engine/core/crash_dump.h"
#include "engine/core/log_channels.h"
#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/string_convert.h"
#include "engine/core/string_table.h"
#include "engine/core/virtual_file_system.h"
#include "platform/dbghelp/exception_filter.h"
#include "platform/win32/key_state.h"
#include "platform/win32/message_box.h"
#include "platform/win32/process.h"
#include "platform/win32/virtual_keys.h"

#include <cstdio>
#include <cwchar>
#include <exception>
#include <memory>

bool show_frame_time = false;

namespace {

// The debug console's colour per channel (Windows console attributes).
struct console_channel {
    const char* m_name;
    std::uint16_t m_attribute;
};
constexpr console_channel k_console_channels[] = {
    {"resource", 3}, {"warning", 6}, {"error", 12}, {"debug", 7}, {"gfx", 9}, {"sound", 9}, {"game", 15},
};

// What the start-up above still lacks; the run ends here until it exists.
void report_missing_parts()
{
    std::fputs("quillent: start-up stops after the file system, the per-user folder and the language file: the window, "
               "graphics device, sound, menus and play are not built yet\n",
               stderr);
}

}  // namespace

void mount_archive(const std::string& path, const std::string& mount_point)
{
    if (vask::vfs::mount(path, mount_point))
        vask::log_record(vask::log_debug()) << "PFS: " << path << " added\n";
    else
        vask::log_record(vask::log_debug()) << "PFS error: " << vask::vfs::last_error() << ", " << path << '\n';
}

bool load_language(const std::wstring& path)
{
    const std::unique_ptr<vask::props::composite> texts = vask::props::load_stream(path);
    if (!texts)
        return false;
    vask::string_table::clear();
    vask::string_table::add_all(*texts);
    return true;
}

void terminate_handler()
{
    win32::message_box(nullptr, L"terminate", L"Fatal error", win32::k_mb_iconerror | win32::k_mb_setforeground);
}

int app_main(std::span<const std::wstring> arguments)
{
    // Shift and Ctrl held at start ask for the log file, as "log" does.
    const bool held_for_log = (win32::get_async_key_state(win32::k_vk_shift) & 0x8000) != 0 &&
                              (win32::get_async_key_state(win32::k_vk_control) & 0x8000) != 0;

    start_options options;

    std::set_terminate(terminate_handler);
    vask::add_time_prefix();

    std::wcsncpy(vask::crash_dump_prefix, L"quillent", vask::k_crash_dump_prefix_size);
    dbghelp::set_unhandled_exception_filter(vask::write_crash_dump);

    vask::set_log_level("*", static_cast<std::uint32_t>(-1));

    const std::wstring current_path = vask::current_directory();
    const std::wstring module_path = vask::module_file_name();
    vask::exe_folder = vask::directory_of(module_path);
    // The OS takes file names as UTF-8: a path cut to 8 bits per unit would name
    // another file as soon as it leaves Latin-1.
    const std::string os_module_path = vask::utf16_to_utf8(module_path);

    const std::wstring raw_command_line = win32::get_command_line();
    const vask::command_line args(arguments);

    if (args.has(L"fps"))
        show_frame_time = true;
    if (held_for_log || args.has(L"log")) {
        vask::add_log_file(os_module_path + ".log");
        vask::enable_all_logs();
    }
    if (args.has(L"nopreload"))
        options.m_no_preload = true;

    std::unique_ptr<vask::log_winconsole> console;
    if (args.has(L"console")) {
        console = std::make_unique<vask::log_winconsole>(L"Quillent [debug console]");
        for (const console_channel& c : k_console_channels)
            vask::add_console_log(c.m_name, *console, c.m_attribute);
    }

    if (!vask::vfs::init(os_module_path)) {
        vask::log_record(vask::log_debug()) << "PHYSFS_init() failed! " << vask::vfs::last_error() << '\n';
        vask::throw_runtime_error(L"PHYSFS_init() failed");
    }
    vask::vfs::register_opener();

    vask::log_record(vask::log_debug()) << "-------- Start ----------\n";
    vask::log_record(vask::log_debug()) << "module path : " << module_path << '\n';
    vask::log_record(vask::log_debug()) << "current path: " << current_path << '\n';
    vask::log_record(vask::log_debug()) << "command line: " << raw_command_line << '\n';
    for (const vask::vfs::archive_type& type : vask::vfs::supported_archive_types()) {
        vask::log_record(vask::log_debug()) << "Supported archive: [" << type.m_extension << "], which is ["
                                            << type.m_description << "].\n";
    }

    mount_archive("data.pak", "/");
    mount_archive("./data", "/data");
    mount_archive("./config", "/config");
    mount_archive("./shader", "/shader");

    std::wstring app_data = vask::app_data_folder();
    if (app_data.empty())
        app_data = vask::directory_of(module_path);
    app_data += L"/";
    options.m_app_data_folder = app_data;
    vask::log_record(vask::log_game()) << "Application data directory: " << app_data << '\n';

    const std::wstring user_folder = app_data + vask::app_data_subfolder;
    if (!vask::create_directories(user_folder))
        vask::log_record(vask::log_game()) << "Failed to create directories: " << user_folder << '\n';
    options.m_config_path = user_folder + L"config.stream";

    if (!load_language(vask::config_folder + L"lang.sp"))
        vask::throw_runtime_error(L"Failed to load language file");

    if (args.has(L"data_prefix"))
        options.m_data_prefix = args.get(L"data_prefix");
    if (args.has(L"level_name"))
        options.m_level_name = args.get(L"level_name");
    if (args.has(L"nomusic"))
        options.m_sound_mode = 1;
    if (args.has(L"nosound"))
        options.m_sound_mode = 2;

    report_missing_parts();

    if (!vask::vfs::deinit())
        vask::log_record(vask::log_error()) << "Failed to deinit physfs\n";
    return 0;
}
