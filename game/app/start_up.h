#pragma once

// The program's entry frame: start-up in a fixed order, the run, and shut-down.

#include "game/app/screen.h"
#include "game/store/app_config.h"

#include <memory>
#include <span>
#include <string>

// What start-up hands to the application.
struct start_options {
    std::wstring m_level_name;          // "level_name"; empty: the first screen is the menu
    std::wstring m_data_prefix = L"data/";
    std::wstring m_app_data_folder;     // with a trailing "/"
    std::wstring m_config_path;         // full path of "config.stream"
    std::unique_ptr<app_config> m_config;  // defaults, then "config.stream" when it exists
    int m_sound_mode = 0;               // 0 all sound, 1 no music, 2 no sound (a silent device)
    bool m_no_preload = false;
};

// Set by "fps": the frame draws its frame time.
extern bool show_frame_time;

// Mounts an archive or folder into the virtual file system; a failure is logged only.
void mount_archive(const std::string& path, const std::string& mount_point);

// Fills the string table from the language file; false when the file does not open.
// A parse error propagates.
bool load_language(const std::wstring& path);

// std::terminate's handler: tells the user, then lets the runtime abort.
void terminate_handler();

// The whole run over the process's arguments (the program's path first), with the
// screens make_screen gives; returns 0 after an orderly shut-down. Failures it
// detects are thrown as runtime errors.
int app_main(std::span<const std::wstring> arguments, const screen_maker& make_screen);

// app_main inside the last-chance handlers: a failure is logged and shown to the
// user, and gives 1.
int guarded_main(std::span<const std::wstring> arguments, const screen_maker& make_screen);
