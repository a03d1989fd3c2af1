#pragma once

// Writes level archives in the layout that load_arena_desc reads, so that our own
// levels and test fixtures can be made.

#include "engine/core/archive.h"
#include "game/world/arena_desc.h"

#include <cstdint>
#include <filesystem>
#include <vector>

// The description after the archive header, every record at its newest version.
// Failures only set the archive's fail flag.
void save_arena_desc(tessarin::oarchive& archive, const arena_desc& desc);

// A whole level archive (header and description) in memory. Throws
// std::runtime_error for a level that cannot be stored (a text unit above 0xFFFF).
std::vector<std::uint8_t> arena_desc_bytes(const arena_desc& desc);

// Writes the level to a new temporary file beside path and moves it over path only
// when every byte reached the disk (see vask::file_replacement), so that a failed
// write never replaces a good level. False when anything failed.
bool save_arena_desc_file(const arena_desc& desc, const std::filesystem::path& path);
