/*
 * Turns parsed property trees into plain records without loading any resource. Unusable entries
 * are skipped silently, so callers get a shorter list or empty slots rather than an error.
 */
#include "game/ui/ui_config_files.h"

#include "engine/core/props_reader.h"

std::vector<std::int32_t> read_level_order(const vask::props::composite& root)
{
    std::vector<std::int32_t> order;
    const auto main = root.find(L"main");
    // The lookup result is tested before it is dereferenced; a member of another kind has no array
    // to walk.
    if (main == root.end() || !main->second.array_value())
        return order;
    for (const vask::props::value& element : *main->second.array_value()) {
        if (element.kind() == vask::props::k_int)
            order.push_back(element.int_value());
        else if (element.kind() == vask::props::k_float)
            order.push_back(static_cast<std::int32_t>(element.float_value()));
    }
    return order;
}

std::array<std::optional<achievement_desc>, 14> read_achievement_descs(const vask::props::composite& root)
{
    std::array<std::optional<achievement_desc>, 14> slots;
    for (const auto& [name, member] : root) {
        const vask::props::composite* entry = member.composite_value();
        if (!entry)
            continue;
        vask::props::reader r(*entry);
        // A fresh record for each member, so nothing carries over from the previous award.
        achievement_desc d;
        int id = 0;
        r.read_int(L"id", id, 0)
            .read_wstring(L"mesh", d.m_mesh, L"")
            .read_wstring(L"texture", d.m_texture, L"")
            .read_wstring(L"material", d.m_material, L"")
            .read_wstring(L"text1", d.m_text1, L"")
            .read_vec2(L"mesh_position", d.m_mesh_position, {0.0f, 0.0f})
            .read_float(L"mesh_scale", d.m_mesh_scale, 1.0f);
        // Must precede the cast and the indexing, since 13 is the last slot.
        if (id < 0 || id > 13)
            continue;
        d.m_id = id;
        // Replaces the whole slot; two awards with one id are not merged.
        slots[static_cast<std::size_t>(id)] = std::move(d);
    }
    return slots;
}
