#pragma once

// The registry of particle-effect definitions and the owner of every live particle
// effect. Game objects create effects by name and keep them through counted handles;
// an effect no game object holds any more is destroyed at the manager's next update.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/particle_effect.h"
#include "engine/render/particle_renderer.h"

namespace vask {

namespace props {
class composite;
}

// The counted record behind handles; the empty record has no instance.
struct particle_effect_ref {
    std::int32_t m_count = 0;
    particle_effect* m_instance = nullptr;
};

// Drops one count; at zero destroys the instance and frees the record. The empty
// record is never freed, so handles in static objects may outlive everything else.
void particle_effect_ref_release(particle_effect_ref* ref);

class particle_effect_handle {
public:
    // The empty handle.
    particle_effect_handle();
    // Takes one more count of ref.
    explicit particle_effect_handle(particle_effect_ref* ref);
    particle_effect_handle(const particle_effect_handle& other);
    // Takes the new record first, so assigning a handle to itself (or to another
    // handle of its record) never frees it.
    particle_effect_handle& operator=(const particle_effect_handle& other);
    ~particle_effect_handle();

    // Mode 0 of the effect's set_transform; the empty handle ignores it.
    void set_transform(const d3dx::matrix& world) const;

    particle_effect_ref* ref() const { return m_ref; }
    particle_effect* get() const { return m_ref->m_instance; }

    // The one shared empty record (its count starts at 1).
    static particle_effect_ref& null_ref();

private:
    particle_effect_ref* m_ref;
};

class particle_effect_manager {
public:
    // The caches and the material manager are borrowed.
    particle_effect_manager(dx9_device& device, resource_cache<d3dx::effect>& effects,
                            resource_cache<d3d9::texture>& textures, material_manager* materials,
                            std::int32_t quad_capacity = k_particle_quad_capacity);
    // Drops the manager's count of every live effect, then the renderer.
    ~particle_effect_manager();
    particle_effect_manager(const particle_effect_manager&) = delete;
    particle_effect_manager& operator=(const particle_effect_manager&) = delete;

    // A name that is not registered gives the empty handle (logged on "warning" unless
    // the name is empty). start must be on the clock later given to update.
    particle_effect_handle create_effect(const std::wstring& name, time_stamp start);
    // Updates every live effect that a game object still holds and destroys the rest.
    void update(time_stamp now);
    // Every live effect, held or not, in creation order; layer -1 draws all layers.
    void draw(const camera_matrices& camera, std::int32_t layer);

    // Registers the effects of every file of the pattern's folder whose extension (the
    // whole name when it has no dot) is exactly "sp", in the file system's order. A file
    // that does not load is logged on "error" and skipped.
    void load_effects(const std::wstring& pattern);
    // The effects of one loaded file: every composite member, its entries the members
    // that are composites with a key beginning "particle". The first name stays.
    void register_effects(const props::composite& root);
    // The systems of a particle-system file under key; the first list of a key stays,
    // and a file that does not load is logged on "error" and registers nothing.
    void load_particle_systems(const std::wstring& key, const std::wstring& path);

    const particle_effect_def* find_effect(const std::wstring& name) const;
    std::size_t live_count() const { return m_live.size(); }
    particle_renderer& renderer() const { return *m_renderer; }

private:
    std::map<std::wstring, std::shared_ptr<const particle_effect_def>> m_effects;
    std::list<particle_effect_ref*> m_live;
    std::unique_ptr<particle_renderer> m_renderer;
};

}  // namespace vask
