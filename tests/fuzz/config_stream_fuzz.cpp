// Feeds arbitrary bytes to the config.stream reader. Only the archive's own errors
// may come out; anything else (a crash, a hang, another exception, a list larger
// than the input could hold, a profile value out of range) is a finding.

#include "game/store/app_config.h"

#include "engine/core/archive.h"
#include "engine/core/archive_stream.h"
#include "tests/support/memory_read_stream.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    tessarin::in_archive ar(std::make_unique<tessarin::block_input>(quillent_test::make_memory_stream(input)));
    app_config config;
    config.m_hiscores.clear();
    try {
        tessarin::iarchive ia(ar);
        load_app_config(ar, config);
    } catch (const tessarin::error&) {
        return 0;
    } catch (const tessarin::version_error&) {
        return 0;
    }
    if (config.m_hiscores.size() * 12 + config.m_profiles.size() * 57 > size)
        std::abort();
    for (const profile& p : config.m_profiles) {
        if (p.m_difficulty < 0 || p.m_difficulty > 2 || p.m_saved_difficulty < 0 || p.m_saved_difficulty > 2 ||
            p.m_current_level < 1 || p.m_current_level > 80)
            std::abort();
    }
    return 0;
}
