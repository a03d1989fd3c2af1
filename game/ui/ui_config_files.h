#pragma once

// The two configuration files of the UI context, read into plain records:
// "level_sequence.sp" (the campaign's level order) and "achievement_config.sp" (the
// fourteen award slots, before their resources are looked up).

#include "engine/core/props_tree.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct achievement_desc {
    std::int32_t m_id = 0;
    std::wstring m_mesh;
    std::wstring m_texture;
    std::wstring m_material;
    std::wstring m_text1;
    std::array<float, 2> m_mesh_position{0.0f, 0.0f};
    float m_mesh_scale = 1.0f;
};

// The integers of the root's array "main", floats truncated, other kinds skipped;
// empty when "main" is missing or not an array.
std::vector<std::int32_t> read_level_order(const vask::props::composite& root);

// Every composite member is one award; one whose id is outside 0..13 is skipped, and
// of two with the same id the later in member order wins.
std::array<std::optional<achievement_desc>, 14> read_achievement_descs(const vask::props::composite& root);
