/*
 * Gathers the names of levels, effects, sounds and texts that the game's data refers to, so that
 * tests can check them. Carriers, projectiles, bricks, the ball and levels go through the game's
 * own readers, while awards and help pages are searched as raw property trees. Names are collected
 * in sets, so one used in several places appears once, and empty names are left out.
 */
#include "tests/data/data_names.h"

#include <cstdio>
#include <memory>

#include "engine/core/props_parser.h"
#include "game/world/arena_desc.h"
#include "game/world/ball.h"
#include "game/world/brick.h"
#include "game/world/game_config.h"

namespace data_check {

namespace {

// Never null, so callers can dereference the result at once. A file that does not load counts as
// empty: its names are simply absent, and no error is raised here.
std::unique_ptr<vask::props::composite> load(const wchar_t* path)
{
    std::unique_ptr<vask::props::composite> root = vask::props::load_stream(path);
    if (!root)
        root = std::make_unique<vask::props::composite>();
    return root;
}

const wchar_t* text_of(const vask::props::composite& c, const wchar_t* key)
{
    const auto it = vask::props::find_child(c, key);
    return it == c.end() ? nullptr : it->second.wstring_value();
}

// The value of key in every composite member of the file, and in every composite
// member of those (help pages hold their elements one level down).
void collect(const vask::props::composite& c, const wchar_t* key, std::set<std::wstring>& out, int depth)
{
    // Looks for the key in the members of c, not in c itself. Depth 0 stops there, and depth 1
    // goes one level further down.
    for (const auto& [name, v] : c) {
        const vask::props::composite* member = v.composite_value();
        if (!member || name.starts_with(L"_"))
            continue;
        if (const wchar_t* text = text_of(*member, key); text && *text)
            out.insert(text);
        if (depth > 0)
            collect(*member, key, out, depth - 1);
    }
}

}  // namespace

std::vector<std::wstring> level_paths()
{
    std::vector<std::wstring> out{L"data/level/menuBackground.lev", L"data/level/menuGameFinished.lev"};
    for (int n = 1; n <= 80; ++n) {
        wchar_t name[64];
        // The size is counted in wide characters, not bytes. Numbers are padded to two digits: 1
        // gives Level01.lev and 80 gives Level80.lev.
        std::swprintf(name, 64, L"data/level/Level%02d.lev", n);
        out.push_back(name);
    }
    return out;
}

std::set<std::wstring> effect_names()
{
    // These five names are fixed here; the rest are read from the files below.
    std::set<std::wstring> names{L"expl_hit", L"guard_band", L"bat_freeze", L"lightning", L"default"};
    for (const bonus_carrier_config& c : load_bonus_carrier_configs())
        names.insert(c.m_effect);
    for (const projectile_config& p : load_projectile_configs()) {
        names.insert(p.m_effect);
        names.insert(p.m_stay_effect);
    }
    brick_type_map types;
    load_brick_config(*load(L"config/brick_config.sp"), types);
    for (const auto& [name, type] : types) {
        names.insert(type->m_expl_effect);
        names.insert(type->m_fall_effect);
        names.insert(type->m_hit_effect);
    }
    // The loaded tree lasts only until the end of this statement; the loop below works on the
    // description read from it.
    const ball_config_desc ball = read_ball_config_desc(*load(L"config/ball_config.sp"));
    for (const std::wstring* n : {&ball.m_effect, &ball.m_explosive_effect, &ball.m_acid_effect, &ball.m_lost_effect,
                                  &ball.m_new_effect})
        names.insert(*n);
    for (const std::wstring& path : level_paths()) {
        arena_desc level;
        // A level that fails to load adds no names and is not reported here.
        if (load_arena_desc_file(level, path)) {
            for (const object_desc& o : level.m_objects) {
                if (o.m_kind == 4)
                    names.insert(o.m_effect_name);
            }
        }
    }
    // Fields left empty are inserted like the others and removed once here.
    names.erase(L"");
    return names;
}

// Covers the configuration files only; the preload list is not read here.
std::set<std::wstring> configured_sounds()
{
    std::set<std::wstring> names;
    for (const bonus_carrier_config& c : load_bonus_carrier_configs()) {
        names.insert(c.m_pick_up_sound);
        names.insert(c.m_spawn_sound);
    }
    for (const projectile_config& p : load_projectile_configs())
        names.insert(p.m_shoot_sound);
    brick_type_map types;
    load_brick_config(*load(L"config/brick_config.sp"), types);
    for (const auto& [name, type] : types) {
        names.insert(type->m_expl_sound);
        names.insert(type->m_hit_sound);
    }
    names.erase(L"");
    return names;
}

std::set<std::wstring> configured_text_keys()
{
    std::set<std::wstring> keys = hud_format_keys();
    for (const bonus_carrier_config& c : load_bonus_carrier_configs()) {
        // Without this, an unnamed carrier would add an empty key or bare suffixes such as _0.
        if (c.m_name.empty())
            continue;
        // An affected name such as x gives x_0, x_1 and x_2, and not x itself.
        if (c.m_difficulty_affected) {
            for (const wchar_t* suffix : {L"_0", L"_1", L"_2"})
                keys.insert(c.m_name + suffix);
        } else {
            keys.insert(c.m_name);
        }
    }
    // Awards hold their text key directly, hence depth 0; help pages hold elements inside pages,
    // hence depth 1.
    collect(*load(L"config/achievement_config.sp"), L"text1", keys, 0);
    collect(*load(L"config/help_section.sp"), L"text_id", keys, 1);
    return keys;
}

std::set<std::wstring> hud_format_keys()
{
    std::set<std::wstring> keys;
    for (const bonus_carrier_config& c : load_bonus_carrier_configs())
        keys.insert(c.m_hud_format);
    keys.erase(L"");
    return keys;
}

}  // namespace data_check
