#pragma once

// Materials: an effect with the textures, cube textures and constants set on it by
// parameter name whenever the material is applied, read by name from
// "materials.sp".

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/resource_cache.h"

namespace d3d9 {
class texture;
class cube_texture;
}  // namespace d3d9

namespace d3dx {
class effect;
}  // namespace d3dx

namespace vask {

namespace props {
class composite;
}

// One effect parameter and its value; the lists keep the order of the keys.
template <class T>
struct material_parameter {
    std::string m_name;
    T m_value;

    friend bool operator==(const material_parameter&, const material_parameter&) = default;
};

struct material {
    // The effect and textures are read through their entries at every use.
    resource_entry<d3dx::effect>* m_effect = nullptr;
    std::vector<material_parameter<resource_entry<d3d9::texture>*>> m_textures;
    std::vector<material_parameter<resource_entry<d3d9::cube_texture>*>> m_cube_textures;
    std::vector<material_parameter<float>> m_floats;
    std::vector<material_parameter<std::array<float, 4>>> m_vectors;
    std::vector<material_parameter<std::int32_t>> m_ints;
    std::vector<material_parameter<bool>> m_bools;

    // Sets floats, vectors, ints, bools, textures and cube textures on the effect, in
    // that order; results are ignored and the technique stays. A null material or
    // effect is logged on "error" and sets nothing.
    static void apply(const material* m);
};

// The caches materials fetch from (not owned).
struct material_caches {
    resource_cache<d3d9::texture>* m_textures = nullptr;
    resource_cache<d3d9::cube_texture>* m_cube_textures = nullptr;
    resource_cache<d3dx::effect>* m_effects = nullptr;
};

// Materials by case-sensitive name; "__default" (the effect "__error") answers every
// name the file did not define.
class material_manager {
public:
    explicit material_manager(const material_caches& caches);
    ~material_manager();
    material_manager(const material_manager&) = delete;
    material_manager& operator=(const material_manager&) = delete;

    // Every composite member of the root whose name does not begin with "_" is a
    // material; one without an effect is logged and skipped.
    void parse_config(const props::composite& root);
    // Fills one material from its description, fetching its effect and textures from
    // the caches; false (logged on "error") when the description names no effect.
    bool read_material(const props::composite& description, material& out);

    // Never null.
    material* get(const std::wstring& name) const;
    std::size_t size() const { return m_materials.size(); }

private:
    material_caches m_caches;
    std::map<std::wstring, std::unique_ptr<material>> m_materials;
    material* m_default;
};

}  // namespace vask
