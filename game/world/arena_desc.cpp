/*
 * Reads a level description, with one function that lets errors through and one that opens the
 * file, calls the first and turns exceptions into a logged false.
 */
#include "game/world/arena_desc.h"

#include "engine/core/log_channels.h"
#include "engine/core/open_stream.h"

#include <exception>
#include <memory>
#include <stdexcept>

void load_arena_desc(tessarin::iarchive& archive, arena_desc& desc)
{
    // Without this reset, a read failing before the later lists would leave the previous level's
    // entries in them.
    desc = arena_desc{};
    transfer(archive.archive(), desc);
}

bool load_arena_desc_file(arena_desc& desc, const std::wstring& path)
{
    vask::log_record(vask::log_debug()) << "reading archive '" << path << "'\n";
    try {
        vask::read_stream_ptr stream = vask::open_stream(path, false);
        if (!stream || !stream->is_open())
            throw std::runtime_error("cannot open block input");
        tessarin::in_archive ar(std::make_unique<tessarin::block_input>(std::move(stream)));
        tessarin::iarchive ia(ar);
        load_arena_desc(ia, desc);
        return true;
    } catch (const std::exception& e) {
        vask::log_record(vask::log_error()) << "failed to read archive '" << path << "': " << e.what() << '\n';
        return false;
    }
}
