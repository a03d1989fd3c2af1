/*
 * Brings the program up in stages, runs its window loop and takes everything down again, with
 * guarded_main as the outer net around app_main. Control goes from logging and crash handling to
 * the virtual file system, the user's config and the language file, then to window, input,
 * Direct3D device and sound; later stages rely on what earlier ones made. Command-line switches
 * and the saved config meet in one start_options, which owns the app_config and is handed to
 * game_app. app_main writes the config back only after the loop has ended without an exception.
 */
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
#include "engine/audio/sound_device.h"
#include "engine/render/app_window.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_names.h"
#include "engine/render/dinput_mouse.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "game/app/game_app.h"
#include "game/store/app_config.h"
#include "platform/d3d9/interfaces.h"
#include "platform/dinput/dinput.h"
#include "platform/dbghelp/exception_filter.h"
#include "platform/win32/key_state.h"
#include "platform/win32/message_box.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/process.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"
#include "platform/win32/virtual_keys.h"

#include <cwchar>
#include <exception>
#include <memory>
#include <optional>

bool show_frame_time = false;

namespace {

// The debug console's colour per channel (Windows console attributes).
struct console_channel {
    const char* m_name;
    // The low four bits are the text colour: 12 is red (4) plus intensity (8), and 6 is red plus
    // green, a dark yellow.
    std::uint16_t m_attribute;
};
constexpr console_channel k_console_channels[] = {
    {"resource", 3}, {"warning", 6}, {"error", 12}, {"debug", 7}, {"gfx", 9}, {"sound", 9}, {"game", 15},
};

// The share of the desktop size a window takes when not full screen.
constexpr double k_windowed_share = 0.78125;

bool shift_and_ctrl_held()
{
    // The high bit says that the key is down at this moment. The low bit, which may report an
    // earlier press, is masked away so that a past tap does not count.
    return (win32::get_async_key_state(win32::k_vk_shift) & 0x8000) != 0 &&
           (win32::get_async_key_state(win32::k_vk_control) & 0x8000) != 0;
}

// An existing path that is not just a folder.
bool is_readable_file(const std::wstring& path)
{
    const std::uint32_t attributes = win32::get_file_attributes(path);
    // A failed query still counts as existing unless the error says that the path is missing, so a
    // config that is there but cannot be queried is still tried. The error is read right after the
    // query, before another system call can replace it.
    const bool exists = attributes != win32::k_invalid_file_attributes || vask::last_error_not_missing();
    return exists && attributes != win32::k_file_attribute_directory;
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
    // The old texts go only once the new file has loaded, so a failed load leaves the table as it
    // was.
    vask::string_table::clear();
    vask::string_table::add_all(*texts);
    return true;
}

void terminate_handler()
{
    win32::message_box(nullptr, L"terminate", L"Fatal error", win32::k_mb_iconerror | win32::k_mb_setforeground);
}

int app_main(std::span<const std::wstring> arguments, const screen_maker& make_screen)
{
    // Shift and Ctrl held at start ask for the log file, as "log" does.
    const bool held_for_log = shift_and_ctrl_held();

    start_options options;
    options.m_config = std::make_unique<app_config>();

    std::set_terminate(terminate_handler);
    vask::add_time_prefix();

    // The prefix is filled in before the filter is installed, so it is ready by the time
    // write_crash_dump can be called.
    std::wcsncpy(vask::crash_dump_prefix, L"quillent", vask::k_crash_dump_prefix_size);
    dbghelp::set_unhandled_exception_filter(vask::write_crash_dump);

    vask::set_log_level("*", static_cast<std::uint32_t>(-1));

    const std::wstring current_path = vask::current_directory();
    const std::wstring module_path = vask::module_file_name();
    vask::exe_folder = vask::directory_of(module_path);
    // The OS takes file names as UTF-8: a path cut to 8 bits per unit would name
    // another file as soon as it leaves Latin-1.
    const std::string os_module_path = vask::utf16_to_utf8(module_path);

    // The raw line is only written to the log; the switches are looked up in the arguments the
    // caller passed in.
    const std::wstring raw_command_line = win32::get_command_line();
    const vask::command_line args(arguments);

    if (args.has(L"fps"))
        show_frame_time = true;
    // The suffix is added to the full file name, not put in place of the extension: "game.exe"
    // logs to "game.exe.log" in the same folder.
    const std::string log_path = os_module_path + ".log";
    // Keys held before the program's window exists may only be reported once it has
    // pumped its first events; until then the records are kept for a late log file.
    std::optional<vask::log_backlog> backlog;
    if (held_for_log || args.has(L"log")) {
        vask::add_log_file(log_path);
        vask::enable_all_logs();
    } else {
        backlog.emplace();
    }
    if (args.has(L"nopreload"))
        options.m_no_preload = true;

    // Declared outside the block so that the console lasts for the whole run and not just until
    // the channels are attached.
    std::unique_ptr<vask::log_winconsole> console;
    if (args.has(L"console")) {
        console = std::make_unique<vask::log_winconsole>(L"Quillent [debug console]");
        for (const console_channel& c : k_console_channels)
            vask::add_console_log(c.m_name, *console, c.m_attribute);
    }

    // PhysicsFS must be initialised before anything is mounted, and the language file further down
    // is read after the mounts. The detailed reason goes to the log, while the exception carries a
    // short fixed text because no language file has been loaded yet.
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

    // The archive appears at the root and the folders under their own names, so "./config/lang.sp"
    // is found as "/config/lang.sp". The paths are relative and depend on the current directory
    // logged above. A mount that fails does not stop the start here.
    mount_archive("data.pak", "/");
    mount_archive("./data", "/data");
    mount_archive("./config", "/config");
    mount_archive("./shader", "/shader");

    std::wstring app_data = vask::app_data_folder();
    // With no application data folder, the user's files go under the program's own folder.
    if (app_data.empty())
        app_data = vask::directory_of(module_path);
    app_data += L"/";
    options.m_app_data_folder = app_data;
    vask::log_record(vask::log_game()) << "Application data directory: " << app_data << '\n';

    // No separator is put between the parts here or before "config.stream", so app_data needs the
    // "/" added above and app_data_subfolder has to bring its own at the end.
    const std::wstring user_folder = app_data + vask::app_data_subfolder;
    if (!vask::create_directories(user_folder))
        vask::log_record(vask::log_game()) << "Failed to create directories: " << user_folder << '\n';
    options.m_config_path = user_folder + L"config.stream";
    app_config& config = *options.m_config;
    // Without the file the defaults stand. This comes before the switches and the window, because
    // "window" overrides the loaded m_fullscreen and the window is created from the result.
    if (is_readable_file(options.m_config_path))
        config.load(options.m_config_path);

    vask::com_ptr<dinput::direct_input8> input;
    // The result code is not looked at: a failure shows as an empty input pointer, and then no
    // mouse object is made and game_app receives a null mouse.
    dinput::direct_input8_create(nullptr, dinput::k_directinput_version, dinput::k_iid_idirect_input8w,
                                 input.put(), nullptr);

    // Loaded before the window because its title, and the error messages from here on, come from
    // the string table.
    if (!load_language(vask::config_folder + L"lang.sp"))
        vask::throw_runtime_error(L"Failed to load language file");

    // The two switches act differently. "window" changes the config, so it is saved with it at the
    // end; "fullscreen" stays local and matters only when the device mode is chosen. With both
    // given, the window is created windowed but a full-screen device mode is still tried.
    const bool fullscreen_switch = args.has(L"fullscreen");
    if (args.has(L"window"))
        config.m_fullscreen = false;

    vask::com_ptr<d3d9::direct3d> d3d;
    std::unique_ptr<vask::dx9_device_factory> factory;
    // Declared outside the try block so that the catch block can still detach the listeners. After
    // a failure these locals are destroyed in reverse order, the application before the device,
    // sound, mouse and window it works with.
    vask::app_window window;
    std::unique_ptr<vask::dinput_mouse> mouse;
    std::unique_ptr<vask::sound_device_list> sound_drivers;
    std::unique_ptr<vask::sound_device> null_sound;
    vask::com_ptr<d3d9::device> d3d_device;
    std::unique_ptr<vask::dx9_device> device;
    std::unique_ptr<game_app> application;
    try {
        d3d.reset(d3d9::direct3d_create9(d3d9::k_sdk_version));
        if (!d3d)
            vask::throw_runtime_error(vask::string_table::get(L"err_cannot_create_direct3d9"));
        factory = std::make_unique<vask::dx9_device_factory>(d3d.get());
        const d3d9::display_mode desktop = factory->desktop_mode();
        // The record is tested first because its stream is written to directly, and stream() is
        // dereferenced only inside the test.
        if (vask::log_record rec{vask::log_debug()}) {
            rec << "desktop video mode: ";
            vask::write_display_mode(*rec.stream(), desktop);
            rec << '\n';
        }

        // The casts cut off the fraction: a 1920 x 1080 desktop gives 1500 x 843, from 843.75.
        const int windowed_width = static_cast<int>(desktop.m_width * k_windowed_share);
        const int windowed_height = static_cast<int>(k_windowed_share * desktop.m_height);
        int width = config.m_fullscreen ? static_cast<int>(desktop.m_width) : windowed_width;
        int height = config.m_fullscreen ? static_cast<int>(desktop.m_height) : windowed_height;
        const std::wstring& title = vask::string_table::get(L"window_title");
        // A window that cannot be created as configured is tried once more at the windowed size.
        // If that works, the size and mode are put into the config too, so the code below takes
        // the windowed path and the save at the end keeps it.
        if (!window.create(nullptr, title, width, height, config.m_fullscreen)) {
            if (!window.create(nullptr, title, windowed_width, windowed_height, false))
                vask::throw_runtime_error(vask::string_table::get(L"err_cannot_create_main_window"));
            width = windowed_width;
            height = windowed_height;
            config.m_width = width;
            config.m_height = height;
            config.m_fullscreen = false;
        }
        const win32::hwnd hwnd = window.handle();
        if (!config.m_fullscreen)
            window.set_client_size(width, height);
        win32::show_window(hwnd, win32::k_sw_showdefault);
        win32::update_window(hwnd);
        // Peeking pumps the window's events and leaves the messages for the loop.
        win32::msg first_messages;
        win32::peek_message(first_messages, nullptr, 0, 0, win32::k_pm_noremove);
        if (backlog) {
            if (shift_and_ctrl_held())
                backlog->open_file(log_path);
            else
                backlog->drop();
            backlog.reset();
        }

        if (input)
            mouse = vask::dinput_mouse::create(input.get(), hwnd);
        sound_drivers = std::make_unique<vask::sound_device_list>();

        factory->set_mixed_allowed(true);
        factory->choose_behaviour_flags();
        // Full screen is tried at the desktop's refresh rate, then with -1 in place of a rate, and
        // then given up for a windowed device. Unlike the fallback at window creation, this one
        // leaves config.m_fullscreen alone, so the full-screen wish is not lost from the config.
        if (!config.m_fullscreen && !fullscreen_switch) {
            factory->select_windowed();
        } else if (!factory->select_fullscreen(width, height, static_cast<int>(desktop.m_refresh_rate)) &&
                   !factory->select_fullscreen(width, height, -1)) {
            factory->select_windowed();
            window.set_client_size(width, height);
        }
        factory->select_depth_stencil();
        d3d_device.reset(factory->create_device(hwnd));
        if (!d3d_device)
            vask::throw_runtime_error(vask::string_table::get(L"err_cannot_create_direct3ddevice"));
        device = std::make_unique<vask::dx9_device>(*factory, d3d_device.get());

        if (args.has(L"data_prefix"))
            options.m_data_prefix = args.get(L"data_prefix");
        if (args.has(L"level_name"))
            options.m_level_name = args.get(L"level_name");
        if (args.has(L"nomusic"))
            options.m_sound_mode = 1;
        // Tested after "nomusic" so that it wins when both are given: the mode ends as 2.
        if (args.has(L"nosound"))
            options.m_sound_mode = 2;

        // Without a sound card, or with "nosound", a silent device takes every call.
        vask::sound_device* sound = options.m_sound_mode == 2 ? nullptr : sound_drivers->open(hwnd);
        // From here on sound is not null, so the volumes and game_app need no check. It is a
        // borrowed pointer; null_sound owns the silent device and is kept outside the try block to
        // outlive the application.
        if (!sound) {
            vask::log_record(vask::log_sound()) << "No sound device: sound is silent\n";
            null_sound = std::make_unique<vask::sound_device>(nullptr);
            sound = null_sound.get();
        }
        sound->m_sound_attenuation = vask::volume_to_attenuation(config.m_sound_volume);
        sound->m_music_attenuation = vask::volume_to_attenuation(config.m_music_volume);

        application = std::make_unique<game_app>(hwnd, *device, *sound, mouse.get(), options, make_screen);
        // The window keeps raw pointers to the application, so they are set only once it exists.
        window.set_mouse_listener(application.get());
        window.set_key_listener(application.get());
        window.set_message_hook(application.get());
        window.run(*application);
    } catch (...) {
        // No message may reach the application while the stack unwinds.
        window.set_mouse_listener(nullptr);
        window.set_key_listener(nullptr);
        window.set_message_hook(nullptr);
        window.set_listeners_enabled(false);
        // Passed on to guarded_main for reporting. The save below is skipped, so a failed run does
        // not write its settings there.
        throw;
    }

    config.save(options.m_config_path);
    // The application goes first because it was built on the device, the sound and the mouse
    // released after it.
    application.reset();
    d3d_device.reset();
    d3d.reset();
    mouse.reset();
    device.reset();
    sound_drivers.reset();
    null_sound.reset();
    factory.reset();
    window.destroy();
    if (!vask::vfs::deinit())
        vask::log_record(vask::log_error()) << "Failed to deinit physfs\n";
    input.reset();
    console.reset();
    return 0;
}

int guarded_main(std::span<const std::wstring> arguments, const screen_maker& make_screen)
{
    try {
        // By the time a handler below runs, app_main's locals are gone, its window included, so
        // the message boxes have no owner window. The std::exception handler comes first because
        // only there is a text available to show.
        return app_main(arguments, make_screen);
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "std::exception: " << e.what() << '\n';
        win32::message_box(nullptr, vask::widen(e.what()), L"Fatal error",
                           win32::k_mb_iconerror | win32::k_mb_setforeground);
    } catch (...) {
        vask::log_record(vask::log_error()) << "... exception \n";
        win32::message_box(nullptr, L"exception", L"Fatal error", win32::k_mb_iconerror | win32::k_mb_setforeground);
    }
    return 1;
}
