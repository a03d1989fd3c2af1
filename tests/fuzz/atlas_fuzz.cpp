// Parses arbitrary bytes as a texture-atlas file. A file that parses must hold only
// rectangles that lie inside their texture with some area, and its entries are
// appended after those already in the list; one that fails leaves the list alone.

#include "engine/render/texture_atlas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<vask::atlas_entry> entries(1);
    const bool ok = vask::parse_atlas_text(std::string_view(reinterpret_cast<const char*>(data), size), entries);
    if (!ok && entries.size() != 1)
        std::abort();
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const vask::atlas_entry& e = entries[i];
        if (e.m_name.empty() || e.m_texture.empty())
            std::abort();
        if (!(e.m_x >= 0.0f && e.m_y >= 0.0f && e.m_width > 0.0f && e.m_height > 0.0f &&
              e.m_x + e.m_width <= 1.000001f && e.m_y + e.m_height <= 1.000001f))
            std::abort();
    }
    return 0;
}
