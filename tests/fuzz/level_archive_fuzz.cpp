// Feeds arbitrary bytes to the level archive reader. Only the archive's own errors
// may come out; anything else (a crash, a hang, another exception, a list larger
// than the input could hold) is a finding.

#include "game/world/arena_desc.h"

#include "tests/support/memory_read_stream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    tessarin::in_archive ar(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(input)));
    arena_desc desc;
    try {
        tessarin::iarchive ia(ar);
        load_arena_desc(ia, desc);
    } catch (const tessarin::error&) {
        return 0;
    } catch (const tessarin::version_error&) {
        return 0;
    }
    // Each record takes at least a few bytes of the file.
    std::size_t points = 0;
    for (const auto& o : desc.m_outlines)
        points += o.m_points.size();
    const std::size_t least = desc.m_bricks.size() * 152 + desc.m_outlines.size() * 16 + points * 8 +
                              desc.m_objects.size() * 84;
    if (least > size)
        std::abort();
    return 0;
}
