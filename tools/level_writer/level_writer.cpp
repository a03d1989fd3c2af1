#include "tools/level_writer/level_writer.h"

#include "engine/core/compat.h"

#include <memory>
#include <system_error>

void save_arena_desc(tessarin::oarchive& archive, const arena_desc& desc) { transfer(archive.archive(), desc); }

std::vector<std::uint8_t> arena_desc_bytes(const arena_desc& desc)
{
    auto out = std::make_unique<tessarin::memory_output>();
    tessarin::memory_output& bytes = *out;
    tessarin::out_archive ar(std::move(out));
    tessarin::oarchive oa(ar);
    save_arena_desc(oa, desc);
    return bytes.bytes();
}

bool save_arena_desc_file(const arena_desc& desc, const std::filesystem::path& path)
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::wstring wide_temporary;
    if (!vask::utf8_to_utf16(temporary.string(), wide_temporary))
        return false;

    auto file = tessarin::make_file_output(wide_temporary);
    if (!file->is_open())
        return false;
    bool written = false;
    {
        tessarin::out_archive ar(std::move(file));
        tessarin::oarchive oa(ar);
        save_arena_desc(oa, desc);
        written = !oa.failed();
    }
    std::error_code ec;
    if (written)
        std::filesystem::rename(temporary, path, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
