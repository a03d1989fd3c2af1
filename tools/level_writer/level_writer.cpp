/*
 * Stores a level description through one shared step, save_arena_desc, either into memory or into
 * a file that replaces the old one. The memory route reports failure by throwing, the file route
 * by returning false.
 */
#include "tools/level_writer/level_writer.h"

#include "engine/core/compat.h"

#include <memory>
#include <stdexcept>

void save_arena_desc(tessarin::oarchive& archive, const arena_desc& desc) { transfer(archive.archive(), desc); }

std::vector<std::uint8_t> arena_desc_bytes(const arena_desc& desc)
{
    auto out = std::make_unique<tessarin::memory_output>();
    // Taken before the move below empties out; the object itself stays where it is, so the bytes
    // can still be read through this reference.
    tessarin::memory_output& bytes = *out;
    tessarin::out_archive ar(std::move(out));
    tessarin::oarchive oa(ar);
    save_arena_desc(oa, desc);
    // A cut-off archive would pass for a level until it is read.
    if (oa.failed())
        throw std::runtime_error("the level cannot be stored");
    return bytes.bytes();
}

bool save_arena_desc_file(const arena_desc& desc, const std::filesystem::path& path)
{
    std::wstring wide_path;
    if (!vask::utf8_to_utf16(path.string(), wide_path))
        return false;
    auto file = std::make_unique<tessarin::replacing_output>(wide_path);
    if (!file->is_open())
        return false;
    tessarin::out_archive ar(std::move(file));
    tessarin::oarchive oa(ar);
    save_arena_desc(oa, desc);
    return ar.close();
}
