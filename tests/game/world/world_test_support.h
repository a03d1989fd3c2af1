#pragma once

// What the play-field tests share: engine services that hand out named entries and
// record particle effects, a log capture, and files served from memory or from a
// folder as the virtual file system would.

#include "engine/core/log_channels.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "game/world/world_services.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace world_test {

// Keeps only the latest transform, while m_placements counts how often one was set.
struct recorded_effect : world_effect {
    std::wstring m_name;
    vask::time_stamp m_start = 0;
    d3dx::matrix m_transform;
    int m_placements = 0;

    void set_transform(const d3dx::matrix& world) override
    {
        m_transform = world;
        ++m_placements;
    }
};

// Names beginning "unknown" are effects nobody registered.
class services : public world_services {
public:
    vask::dx9_device* device() override { return nullptr; }
    // The list and the caller share the effect, so a test can still read it after the game code
    // has let it go. A refused name returns null and is not recorded.
    effect_handle create_effect(const std::wstring& name, vask::time_stamp start) override
    {
        if (name.empty() || name.starts_with(L"unknown"))
            return nullptr;
        auto e = std::make_shared<recorded_effect>();
        e->m_name = name;
        e->m_start = start;
        m_effects.push_back(e);
        return e;
    }
    // A map's elements do not move when others are added, so the returned pointer stays valid as
    // long as the services do.
    mesh_entry* mesh(const std::wstring& name) override { return entry(m_meshes, name, 0); }
    texture_entry* texture(const std::wstring& name) override { return entry(m_textures, name, 0); }
    skin_entry* skin_model(const std::wstring& name, std::int32_t parameter) override
    {
        return entry(m_skins, name, parameter);
    }
    sound_entry* sound(const std::wstring& name) override { return entry(m_sounds, name, 0); }
    // A distinct token per name; tests read the name back with material_name.
    vask::material* material(const std::wstring& name) override
    {
        // The address of the map's int serves as an opaque handle: the same name gives the same
        // address. It is not a material and must never be dereferenced.
        return reinterpret_cast<vask::material*>(&m_materials[name]);
    }
    std::wstring material_name(const vask::material* m) const
    {
        for (const auto& [name, token] : m_materials)
            if (reinterpret_cast<const vask::material*>(&token) == m)
                return name;
        return L"?";
    }

    // Models named in m_bones have those bones; each sampled bone i is the
    // translation (0, 0, 0.5 + i).
    int bone_index(const skin_entry* model, const std::string& bone) override
    {
        if (!model)
            return -1;
        // Indexing adds an empty list for a model not set up by the test, so its bones are
        // reported as missing with -1.
        const auto& bones = m_bones[model->m_key.m_name];
        for (std::size_t i = 0; i < bones.size(); ++i)
            if (bones[i] == bone)
                return static_cast<int>(i);
        return -1;
    }
    float animation_length(const skin_entry* model) override
    {
        return model ? m_lengths[model->m_key.m_name] : 0.0f;
    }
    void sample_pose(const skin_entry* model, float time, bone_pose& pose) override
    {
        // The time is noted even for a null model, and the pose is emptied before the null check,
        // so no bones of an earlier sample remain.
        m_sampled_times.push_back(time);
        pose.clear();
        if (!model)
            return;
        const auto& bones = m_bones[model->m_key.m_name];
        for (std::size_t i = 0; i < bones.size(); ++i) {
            d3dx::matrix m = d3dx::matrix_translation(0.0f, 0.0f, 0.5f + static_cast<float>(i));
            pose.push_back(m);
        }
    }

    std::vector<std::shared_ptr<recorded_effect>> effects_named(const std::wstring& name) const
    {
        std::vector<std::shared_ptr<recorded_effect>> found;
        for (const auto& e : m_effects)
            if (e->m_name == name)
                found.push_back(e);
        return found;
    }

    std::vector<std::shared_ptr<recorded_effect>> m_effects;
    std::map<std::wstring, std::vector<std::string>> m_bones;
    std::map<std::wstring, float> m_lengths;
    // In order of the sample_pose calls, over all models together.
    std::vector<float> m_sampled_times;
    std::map<std::wstring, mesh_entry> m_meshes;
    std::map<std::wstring, texture_entry> m_textures;
    std::map<std::wstring, skin_entry> m_skins;
    std::map<std::wstring, sound_entry> m_sounds;
    // Only the addresses of the values matter; the numbers are not read.
    std::map<std::wstring, int> m_materials;

private:
    template <class Entry>
    static Entry* entry(std::map<std::wstring, Entry>& map, const std::wstring& name, std::int32_t parameter)
    {
        // The map is keyed by name alone. Asking for the same name with another parameter returns
        // the same entry and overwrites the parameter in its key.
        Entry& e = map[name];
        e.m_key = {parameter, name};
        return &e;
    }
};

template <class Entry>
std::wstring entry_name(const Entry* e)
{
    return e ? e->m_key.m_name : L"(none)";
}

// Every record of the channels while it lives, as "channel: text".
class log_capture {
public:
    // The appender captures this, so the object must stay where it is; hence the deleted copies
    // below.
    explicit log_capture(std::initializer_list<const char*> channels = {"game", "debug", "error"})
    {
        auto& logs = vask::log_manager::instance();
        for (const char* channel : channels)
            m_rules.push_back(logs.add_appender(
                channel,
                [this](const std::string& name, const std::string& message) { m_text += name + ": " + message; },
                "world_test", 0));
        vask::flush_log_cache();
    }
    ~log_capture()
    {
        // Without this the log manager would keep calling an appender whose m_text is gone.
        for (auto rule : m_rules)
            vask::log_manager::instance().remove_rule(rule);
    }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    std::vector<vask::log_rule_id> m_rules;
    std::string m_text;
};

// Files by name from memory first, then from the folder root (with a trailing "/").
class file_server {
public:
    explicit file_server(std::string root = "fixtures/") : m_root(std::move(root))
    {
        // Openers are process-wide. Clearing them first makes this server the only source, and
        // also cuts off another file_server still alive, so use one at a time.
        vask::clear_stream_openers();
        vask::register_stream_opener([this](const std::wstring& name) -> vask::read_stream_ptr {
            // Hiding is checked first, so a hidden name fails to open even if it is in memory or
            // in the folder.
            if (m_hidden.count(name))
                return nullptr;
            const auto it = m_files.find(name);
            if (it != m_files.end())
                return std::make_unique<vask::text_stream>(name, it->second);
            // Root and name are simply joined, which is why the root needs its trailing slash.
            // Binary mode keeps line ends as they are on disk.
            std::ifstream file(m_root + vask::narrow(name), std::ios::binary);
            if (!file)
                return nullptr;
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                                  std::istreambuf_iterator<char>()};
            return std::make_unique<vask::text_stream>(name, bytes);
        });
    }
    // Removes all openers, not just this one, whose lambda would otherwise point to a dead object.
    ~file_server() { vask::clear_stream_openers(); }
    file_server(const file_server&) = delete;
    file_server& operator=(const file_server&) = delete;

    void set(const std::wstring& name, const std::string& text) { m_files[name].assign(text.begin(), text.end()); }
    void set_bytes(const std::wstring& name, std::vector<std::uint8_t> bytes) { m_files[name] = std::move(bytes); }
    void hide(const std::wstring& name) { m_hidden.insert({name, true}); }

private:
    std::string m_root;
    std::map<std::wstring, std::vector<std::uint8_t>> m_files;
    std::map<std::wstring, bool> m_hidden;
};

// A time stamp counts 2^32 ticks per second: 2.5 becomes 10737418240. The cast cuts off any
// fraction of a tick.
inline vask::time_stamp seconds(double s) { return static_cast<vask::time_stamp>(s * 4294967296.0); }

}  // namespace world_test
