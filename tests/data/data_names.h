#pragma once

// The names that the game's configuration files and levels ask for, read from the
// files through the game's own readers.

#include <set>
#include <string>
#include <vector>

namespace data_check {

// Every level the game opens: the campaign's 80 and the two menu scenes.
std::vector<std::wstring> level_paths();

// The particle effects: those the rules ask for by name, and those named by the
// carriers, projectiles, brick types, the ball and the levels' effect objects.
std::set<std::wstring> effect_names();

// The static sounds named by the carriers, projectiles and brick types.
std::set<std::wstring> configured_sounds();

// Text keys of lang.sp named by the configuration files: carrier names (with their
// difficulty suffixes) and HUD formats, award names and help texts.
std::set<std::wstring> configured_text_keys();

// The HUD formats among them, which take one number.
std::set<std::wstring> hud_format_keys();

}  // namespace data_check
