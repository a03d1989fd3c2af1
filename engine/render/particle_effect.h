#pragma once

// A live particle effect: one component per particle entry of its definition, each
// with one emitter per particle system of the file the entry names. Emitters work in
// the effect's local space; the world transform is read only when drawing, so moving
// an effect moves all its live particles with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/render/particle_emitter.h"
#include "platform/d3dx/maths.h"

namespace vask {

struct camera_matrices;
class particle_renderer;

// One entry of an effect definition: its key in the file, the key of the particle
// system file ("system") and the draw layer ("layer").
struct particle_entry {
    std::int32_t m_layer = 0;
    std::wstring m_name;
    std::wstring m_system = L"default";
};

// The entries of one named effect, in file order.
struct particle_effect_def {
    std::vector<std::shared_ptr<const particle_entry>> m_entries;
};

class particle_x01_component {
public:
    // A system key without a list is logged on "error" and leaves the component without
    // emitters. The textures and the effect "p1" come from the renderer's caches.
    particle_x01_component(std::shared_ptr<const particle_entry> entry, particle_renderer& renderer,
                           const d3dx::matrix* world);
    virtual ~particle_x01_component() = default;
    particle_x01_component(const particle_x01_component&) = delete;
    particle_x01_component& operator=(const particle_x01_component&) = delete;

    virtual std::int32_t layer() const { return m_entry->m_layer; }
    virtual bool is_active() const { return m_active; }
    virtual void update(time_stamp elapsed);
    virtual void activate() { m_active = true; }
    virtual void draw(const camera_matrices& camera);

    const std::vector<particle_emitter>& emitters() const { return m_emitters; }
    // The elapsed time of the last update.
    time_stamp elapsed() const { return m_elapsed; }

private:
    particle_renderer* m_renderer;
    const d3dx::matrix* m_world;
    time_stamp m_elapsed = 0;
    std::shared_ptr<const particle_entry> m_entry;
    std::vector<particle_emitter> m_emitters;
    bool m_active = true;
};

class particle_effect {
public:
    particle_effect(const particle_effect_def& def, particle_renderer& renderer);
    virtual ~particle_effect() = default;
    particle_effect(const particle_effect&) = delete;
    particle_effect& operator=(const particle_effect&) = delete;

    // Told before every update by the manager; nothing to do here.
    virtual void notify(void*) {}
    virtual void set_start_time(time_stamp start) { m_start = start; }
    // The components of the layer, or all of them for layer -1, on now - start.
    virtual void update(time_stamp now, std::int32_t layer);
    virtual void draw(const camera_matrices& camera, std::int32_t layer);
    // Mode 0 sets the world transform; other modes do nothing.
    virtual void set_transform(std::int32_t mode, const d3dx::matrix& world);

    time_stamp start_time() const { return m_start; }
    const d3dx::matrix& world() const { return m_world; }
    const std::vector<std::unique_ptr<particle_x01_component>>& components() const { return m_components; }

private:
    time_stamp m_start = 0;
    std::vector<std::unique_ptr<particle_x01_component>> m_components;
    d3dx::matrix m_world = d3dx::matrix::identity();
};

}  // namespace vask
