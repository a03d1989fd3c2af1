/*
 * Turns property descriptions into materials and sets their values on an effect. parse_config
 * hands each description to read_material, which fetches effect and textures from the caches and
 * leaves the constants to read_constant; get then finds a material by name for apply. Materials
 * keep pointers to cache entries, so the caches must outlive their use.
 */
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string_view>

#include "engine/core/log_channels.h"
#include "engine/core/props_tree.h"
#include "engine/core/string_convert.h"
#include "platform/d3dx/effect.h"

namespace vask {

namespace {

// substr shortens itself to the text's length, so a text shorter than the prefix simply compares
// unequal.
bool starts_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool equals_ignoring_case(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    }
    return true;
}

bool to_bool(const props::value& v)
{
    switch (v.kind()) {
    case props::k_int: return v.int_value() != 0;
    // A fraction is cut off first, so 0.5 and -0.9 are false and 1.2 is true.
    case props::k_float: return std::trunc(v.float_value()) != 0.0f;
    case props::k_wstring: return equals_ignoring_case(v.wstring_value(), L"true");
    default: return false;
    }
}

// One member of "efx_const": the first two characters of its key give the type.
void read_constant(const std::wstring& key, const props::value& v, material& out)
{
    // substr throws when the start lies past the end, so the offset is limited to the key's
    // length. The parameter name loses the type prefix: "f_gloss" sets "gloss".
    std::string name = narrow(std::wstring_view(key).substr(std::min<std::size_t>(key.size(), 2)));
    if (starts_with(key, L"f_")) {
        if (v.kind() == props::k_int)
            out.m_floats.push_back({std::move(name), static_cast<float>(v.int_value())});
        else if (v.kind() == props::k_float)
            out.m_floats.push_back({std::move(name), v.float_value()});
    } else if (starts_with(key, L"c_")) {
        if (v.kind() != props::k_int)
            return;
        const auto packed = static_cast<std::uint32_t>(v.int_value());
        // The colour is packed with alpha in the top byte, then red, green and blue, and unpacked
        // to red, green, blue, alpha: 0x80FF0000 gives {1, 0, 0, 0.502}.
        const auto byte = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFF) / 255.0f; };
        out.m_vectors.push_back({std::move(name), {byte(16), byte(8), byte(0), byte(24)}});
    } else if (starts_with(key, L"v_")) {
        std::array<float, 4> vector{};
        if (props::value_to_vec4(v, vector))
            out.m_vectors.push_back({std::move(name), vector});
    } else if (starts_with(key, L"i_")) {
        if (v.kind() == props::k_int)
            out.m_ints.push_back({std::move(name), v.int_value()});
    } else if (starts_with(key, L"b_")) {
        // Unlike the other types, a boolean is stored whatever the kind of its value; kinds
        // to_bool does not handle count as false.
        out.m_bools.push_back({std::move(name), to_bool(v)});
    }
}

}  // namespace

void material::apply(const material* m)
{
    if (!m) {
        log_record(log_error()) << "Null material has been tried to apply\n";
        return;
    }
    if (!m->m_effect) {
        log_record(log_error()) << "Null effect (in material) has been tried to apply to\n";
        return;
    }
    d3dx::effect* e = m->m_effect->m_object;
    for (const auto& p : m->m_floats)
        e->set_float(p.m_name.c_str(), p.m_value);
    for (const auto& p : m->m_vectors)
        e->set_vector(p.m_name.c_str(), d3dx::vector4{p.m_value[0], p.m_value[1], p.m_value[2], p.m_value[3]});
    for (const auto& p : m->m_ints)
        e->set_int(p.m_name.c_str(), p.m_value);
    for (const auto& p : m->m_bools)
        e->set_bool(p.m_name.c_str(), p.m_value);
    for (const auto& p : m->m_textures)
        e->set_texture(p.m_name.c_str(), p.m_value->m_object);
    for (const auto& p : m->m_cube_textures)
        e->set_texture(p.m_name.c_str(), p.m_value->m_object);
}

material_manager::material_manager(const material_caches& caches) : m_caches(caches)
{
    auto made = std::make_unique<material>();
    made->m_effect = m_caches.m_effects->get(L"__error", 0);
    // The raw pointer is taken before the move. It stays valid because the move hands over
    // ownership without relocating the material, and the map never drops an entry.
    m_default = made.get();
    m_materials.emplace(L"__default", std::move(made));
}

material_manager::~material_manager() = default;

void material_manager::parse_config(const props::composite& root)
{
    for (const auto& [name, v] : root) {
        const props::composite* description = v.composite_value();
        // The empty test must come before front(), which is undefined on an empty string. Names
        // with a leading "_" stay reserved for entries such as "__default".
        if (!description || (!name.empty() && name.front() == L'_'))
            continue;
        // Filled outside the map, so a description that fails leaves no half-read material behind.
        material scratch;
        if (read_material(*description, scratch))
            m_materials.emplace(name, std::make_unique<material>(std::move(scratch)));
        else
            log_record(log_warning()) << "mmgr.parse_config: Invalid config of '" << narrow(name)
                                      << "' material, skipping\n";
    }
}

bool material_manager::read_material(const props::composite& description, material& out)
{
    for (const auto& [key, v] : description) {
        if (const wchar_t* text = v.wstring_value()) {
            if (key == L"effect")
                out.m_effect = m_caches.m_effects->get(text, 0);
            else if (starts_with(key, L"tex"))
                out.m_textures.push_back({narrow(key), m_caches.m_textures->get(text, 0)});
            else if (starts_with(key, L"cube_tex"))
                out.m_cube_textures.push_back({narrow(key), m_caches.m_cube_textures->get(text, 0)});
        } else if (const props::composite* constants = v.composite_value(); constants && key == L"efx_const") {
            for (const auto& [constant_key, constant] : *constants)
                read_constant(constant_key, constant, out);
        }
    }
    // Checked only after the loop because the effect may come at any place among the keys. On
    // false, out may already hold textures and constants.
    if (!out.m_effect) {
        log_record(log_error()) << "Effect is not specified in material description\n";
        return false;
    }
    return true;
}

// The manager keeps ownership; the pointer is good for as long as the manager lives.
material* material_manager::get(const std::wstring& name) const
{
    const auto found = m_materials.find(name);
    return found != m_materials.end() ? found->second.get() : m_default;
}

}  // namespace vask
