/*
 * Keeps effect definitions by name and runs the effects made from them under shared counting. The
 * load methods fill the registry and the renderer's particle systems, and create_effect needs both
 * in place to build working components. A new record starts with one count for the manager's live
 * list, and the returned handle adds another. When handles have gone and the manager's count is
 * the last one, update takes the record off the list and frees it. Drawing does not look at
 * counts, so an abandoned effect stays visible until the next update.
 */
#include "engine/render/particle_effect_manager.h"

#include <stdexcept>

#include "engine/core/log_channels.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"
#include "engine/core/props_tree.h"
#include "engine/core/string_convert.h"
#include "engine/core/virtual_file_system.h"
#include "engine/render/dx9_device.h"

namespace vask {

namespace {

// The part after the last '.', or the whole name when there is none.
std::wstring_view extension_of(std::wstring_view name)
{
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring_view::npos ? name : name.substr(dot + 1);
}

// A file that cannot be opened gives null; one that does not parse is logged by the
// parser and gives null here too, so one broken data file never ends the program.
std::unique_ptr<props::composite> load_config(const std::wstring& path)
{
    // Only std::runtime_error and types derived from it become null; other exceptions, such as
    // std::bad_alloc, pass on to the caller.
    try {
        return props::load_stream(path);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace

void particle_effect_ref_release(particle_effect_ref* ref)
{
    // The count drops before the test, for the empty record too. That record is a static object
    // and not from new, so it must not reach the deletes even at zero.
    if (--ref->m_count != 0 || ref == &particle_effect_handle::null_ref())
        return;
    delete ref->m_instance;
    delete ref;
}

particle_effect_handle::particle_effect_handle() : particle_effect_handle(&null_ref()) {}

particle_effect_handle::particle_effect_handle(particle_effect_ref* ref) : m_ref(ref)
{
    ++m_ref->m_count;
}

particle_effect_handle::particle_effect_handle(const particle_effect_handle& other)
    : particle_effect_handle(other.m_ref)
{
}

particle_effect_handle& particle_effect_handle::operator=(const particle_effect_handle& other)
{
    particle_effect_ref* old = m_ref;
    ++other.m_ref->m_count;
    m_ref = other.m_ref;
    particle_effect_ref_release(old);
    return *this;
}

particle_effect_handle::~particle_effect_handle()
{
    particle_effect_ref_release(m_ref);
}

void particle_effect_handle::set_transform(const d3dx::matrix& world) const
{
    if (m_ref->m_instance)
        m_ref->m_instance->set_transform(0, world);
}

particle_effect_ref& particle_effect_handle::null_ref()
{
    // A function-local static is built on first use, so a handle constructed during static
    // initialisation elsewhere already finds it.
    static particle_effect_ref empty{1, nullptr};
    return empty;
}

particle_effect_manager::particle_effect_manager(dx9_device& device, resource_cache<d3dx::effect>& effects,
                                                 resource_cache<d3d9::texture>& textures,
                                                 material_manager* materials, std::int32_t quad_capacity)
    : m_renderer(std::make_unique<particle_renderer>(device, effects, textures, materials, quad_capacity))
{
}

particle_effect_manager::~particle_effect_manager()
{
    // This gives up the manager's own count. A record that a handle still refers to survives here
    // and is freed when the last such handle goes.
    for (particle_effect_ref* ref : m_live)
        particle_effect_ref_release(ref);
    m_live.clear();
    m_renderer.reset();
}

particle_effect_handle particle_effect_manager::create_effect(const std::wstring& name, time_stamp start)
{
    const auto found = m_effects.find(name);
    if (found == m_effects.end()) {
        if (!name.empty())
            log_record(log_warning()) << "No effect registered: " << narrow(name) << '\n';
        return particle_effect_handle();
    }
    auto effect = std::make_unique<particle_effect>(*found->second, *m_renderer);
    effect->set_start_time(start);
    auto ref = std::make_unique<particle_effect_ref>();
    m_live.push_back(ref.get());
    // This count belongs to m_live. The handle built below raises it to 2, and update reads a
    // return to 1 as nobody else holding the effect. A caller that discards the handle thus loses
    // the effect at the next update.
    ref->m_count = 1;
    ref->m_instance = effect.release();
    log_record(log_warning()) << "Effect created: " << name << '\n';
    return particle_effect_handle(ref.release());
}

void particle_effect_manager::update(time_stamp now)
{
    for (auto it = m_live.begin(); it != m_live.end();) {
        particle_effect_ref* ref = *it;
        if (ref->m_instance && ref->m_count != 1) {
            ref->m_instance->notify(nullptr);
            ref->m_instance->update(now, -1);
            ++it;
        } else {
            // The record leaves the list before it is released, so m_live does not hold a freed
            // pointer. erase returns the next position, which is why this branch does not advance
            // the iterator itself.
            it = m_live.erase(it);
            particle_effect_ref_release(ref);
        }
    }
}

void particle_effect_manager::draw(const camera_matrices& camera, std::int32_t layer)
{
    d3d9::device* device = m_renderer->device().device();
    const bool software = m_renderer->device().mixed_vertex_processing();
    // On a mixed device vertex processing is switched to software for the whole pass and back to
    // hardware at the end.
    if (software)
        device->set_software_vertex_processing(true);
    for (particle_effect_ref* ref : m_live)
        ref->m_instance->draw(camera, layer);
    if (software)
        device->set_software_vertex_processing(false);
}

void particle_effect_manager::load_effects(const std::wstring& pattern)
{
    const std::size_t cut = pattern.find_last_of(L"/\\");
    const std::wstring directory = cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1);
    const std::wstring folder = directory.empty() ? directory : directory.substr(0, directory.size() - 1);
    for (const std::wstring& name : vfs::enumerate(folder)) {
        if (extension_of(name) != L"sp")
            continue;
        const std::unique_ptr<props::composite> root = load_config(directory + name);
        if (!root) {
            log_record(log_error()) << "Failed to load config: " << name << '\n';
            continue;
        }
        register_effects(*root);
    }
}

void particle_effect_manager::register_effects(const props::composite& root)
{
    for (const auto& [key, member] : root) {
        const props::composite* effect = member.composite_value();
        if (!effect)
            continue;
        auto def = std::make_shared<particle_effect_def>();
        log_record(log_debug()) << "effect: " << key << '\n';
        for (const auto& [entry_key, entry_value] : *effect) {
            const props::composite* c = entry_value.composite_value();
            if (!c || !entry_key.starts_with(L"particle"))
                continue;
            auto entry = std::make_shared<particle_entry>();
            entry->m_name = entry_key;
            props::reader r(*c);
            r.read_wstring(L"system", entry->m_system, L"default").read_int(L"layer", entry->m_layer, 0);
            def->m_entries.push_back(std::move(entry));
        }
        // A composite without particle entries is registered too; creating it gives an effect with
        // no components.
        m_effects.emplace(key, std::move(def));
    }
}

void particle_effect_manager::load_particle_systems(const std::wstring& key, const std::wstring& path)
{
    const std::unique_ptr<props::composite> root = load_config(path);
    if (!root) {
        log_record(log_error()) << "Failed to load config: " << path << '\n';
        return;
    }
    m_renderer->add_systems(key, read_particle_systems(*root, path));
}

const particle_effect_def* particle_effect_manager::find_effect(const std::wstring& name) const
{
    const auto it = m_effects.find(name);
    // The pointer stays good for the manager's life, since no method takes a definition out of
    // m_effects or replaces one.
    return it == m_effects.end() ? nullptr : it->second.get();
}

}  // namespace vask
