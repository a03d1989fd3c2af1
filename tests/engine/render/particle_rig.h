#pragma once

// What particle tests draw with on the null device: an effect that notes its calls
// (and, through a probe, the device's state at each pass), 1 x 1 textures, and the
// effect and texture caches over them.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/props_parser.h"
#include "engine/core/resource_cache.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/texture.h"

namespace vask::testing {

class particle_test_effect final : public d3dx::effect {
public:
    std::uint32_t add_ref() override { return ++m_refs; }
    std::uint32_t release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    d3dx::hresult get_device(d3d9::device** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }
    d3dx::hresult get_pool(d3dx::effect_pool** out) override
    {
        *out = nullptr;
        return d3d9::k_ok;
    }
    d3dx::handle get_technique_by_name(const char*) override { return nullptr; }
    d3dx::handle get_technique(std::uint32_t) override { return nullptr; }
    std::uint32_t get_technique_count() override { return 0; }
    const char* get_technique_name(d3dx::handle) override { return nullptr; }
    d3dx::handle get_current_technique() override { return nullptr; }
    d3dx::hresult set_technique(d3dx::handle) override { return d3d9::k_ok; }
    d3dx::hresult validate_technique(d3dx::handle) override { return d3d9::k_ok; }
    d3dx::hresult find_next_valid_technique(d3dx::handle, d3dx::handle* out) override
    {
        *out = nullptr;
        return d3d9::k_s_false;
    }
    d3dx::hresult begin(std::uint32_t* passes, std::uint32_t) override
    {
        *passes = m_passes;
        return note("begin");
    }
    d3dx::hresult begin_pass(std::uint32_t pass) override
    {
        return note("begin_pass " + std::to_string(pass) + (m_probe ? " " + m_probe() : ""));
    }
    d3dx::hresult commit_changes() override { return d3d9::k_ok; }
    d3dx::hresult end_pass() override { return note("end_pass"); }
    d3dx::hresult end() override { return note("end"); }
    d3dx::hresult set_float(const char* name, float v) override { return note(std::string(name) + " = " + std::to_string(v)); }
    d3dx::hresult set_float_array(const char*, const float*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_int(const char* name, std::int32_t v) override
    {
        return note(std::string(name) + " = " + std::to_string(v));
    }
    d3dx::hresult set_bool(const char*, bool) override { return d3d9::k_ok; }
    d3dx::hresult set_vector(const char*, const d3dx::vector4&) override { return d3d9::k_ok; }
    d3dx::hresult set_vector_array(const char*, const d3dx::vector4*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_matrix(const char* name, const d3dx::matrix& m) override
    {
        m_matrices[name] = m;
        return note(std::string(name) + " = matrix");
    }
    d3dx::hresult set_matrix_array(const char*, const d3dx::matrix*, std::uint32_t) override { return d3d9::k_ok; }
    d3dx::hresult set_texture(const char* name, d3d9::base_texture* t) override
    {
        m_textures[name] = t;
        return note(std::string(name) + " = texture");
    }
    d3dx::hresult get_float(const char*, float*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_int(const char*, std::int32_t*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_bool(const char*, bool*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_vector(const char*, d3dx::vector4*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix(const char*, d3dx::matrix*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix_array(const char*, d3dx::matrix*, std::uint32_t) override { return d3d9::k_e_fail; }
    d3dx::hresult get_texture(const char*, d3d9::base_texture** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }
    d3dx::hresult on_lost_device() override { return d3d9::k_ok; }
    d3dx::hresult on_reset_device() override { return d3d9::k_ok; }

    std::vector<std::string> m_calls;
    std::map<std::string, d3dx::matrix> m_matrices;
    std::map<std::string, d3d9::base_texture*> m_textures;
    std::uint32_t m_passes = 1;
    // When set, its text follows every begin_pass note.
    std::function<std::string()> m_probe;

private:
    ~particle_test_effect() override = default;
    d3dx::hresult note(std::string call)
    {
        m_calls.push_back(std::move(call));
        return d3d9::k_ok;
    }
    std::uint32_t m_refs = 1;
};

class particle_effect_loader final : public resource_loader<d3dx::effect> {
public:
    d3dx::effect* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_requests.emplace_back(parameter, name);
        m_last = new particle_test_effect;
        return m_last;
    }
    std::vector<std::pair<std::int32_t, std::wstring>> m_requests;
    particle_test_effect* m_last = nullptr;
};

class particle_texture_loader final : public resource_loader<d3d9::texture> {
public:
    explicit particle_texture_loader(d3d9::device* device) : m_device(device) {}
    d3d9::texture* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_requests.emplace_back(parameter, name);
        d3d9::texture* t = nullptr;
        EXPECT_EQ(m_device->create_texture(1, 1, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &t),
                  d3d9::k_ok);
        return t;
    }
    std::vector<std::pair<std::int32_t, std::wstring>> m_requests;

private:
    d3d9::device* m_device;
};

// The two caches over the loaders; every object is released with the rig.
struct particle_caches {
    explicit particle_caches(d3d9::device* device) : m_texture_loader(device) {}
    ~particle_caches()
    {
        for (auto& [key, entry] : m_effects.entries())
            entry.m_object->release();
        for (auto& [key, entry] : m_textures.entries())
            entry.m_object->release();
    }
    particle_caches(const particle_caches&) = delete;
    particle_caches& operator=(const particle_caches&) = delete;

    particle_test_effect& p1() { return *static_cast<particle_test_effect*>(m_effects.get(L"p1", 1)->m_object); }

    particle_effect_loader m_effect_loader;
    particle_texture_loader m_texture_loader;
    resource_cache<d3dx::effect> m_effects{m_effect_loader};
    resource_cache<d3d9::texture> m_textures{m_texture_loader};
};

// The effects and textures of fixtures/particles (NAME.fx, NAME.png), read from the disk.
class fixture_effect_loader final : public resource_loader<d3dx::effect> {
public:
    explicit fixture_effect_loader(d3d9::device* device) : m_device(device) {}
    d3dx::effect* load(const std::wstring& name, std::int32_t) override
    {
        d3dx::effect* e = nullptr;
        d3dx::buffer* errors = nullptr;
        const std::wstring path = L"fixtures/particles/" + name + L".fx";
        EXPECT_EQ(d3dx::create_effect_from_file(m_device, path.c_str(), nullptr, nullptr, 0, nullptr, &e, &errors),
                  d3d9::k_ok)
            << (errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
        if (errors)
            errors->release();
        return e;
    }

private:
    d3d9::device* m_device;
};

class fixture_texture_loader final : public resource_loader<d3d9::texture> {
public:
    explicit fixture_texture_loader(d3d9::device* device) : m_device(device) {}
    d3d9::texture* load(const std::wstring& name, std::int32_t) override
    {
        std::ifstream in("fixtures/particles/" + std::string(name.begin(), name.end()) + ".png", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        d3d9::texture* t = nullptr;
        EXPECT_EQ(d3dx::create_texture_from_file_in_memory_ex(
                      m_device, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 1, 0,
                      d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, d3dx::k_default, d3dx::k_default, 0, nullptr,
                      nullptr, &t),
                  d3d9::k_ok);
        return t;
    }

private:
    d3d9::device* m_device;
};

struct fixture_caches {
    explicit fixture_caches(d3d9::device* device) : m_effect_loader(device), m_texture_loader(device) {}
    ~fixture_caches()
    {
        for (auto& [key, entry] : m_effects.entries())
            entry.m_object->release();
        for (auto& [key, entry] : m_textures.entries())
            entry.m_object->release();
    }
    fixture_caches(const fixture_caches&) = delete;
    fixture_caches& operator=(const fixture_caches&) = delete;

    fixture_effect_loader m_effect_loader;
    fixture_texture_loader m_texture_loader;
    resource_cache<d3dx::effect> m_effects{m_effect_loader};
    resource_cache<d3d9::texture> m_textures{m_texture_loader};
};

// The lines of one log channel while it lives.
class log_lines {
public:
    explicit log_lines(const std::string& channel)
    {
        flush_log_cache();
        m_rule = log_manager::instance().add_appender(
            channel, [this](const std::string&, const std::string& m) { m_lines.push_back(m); }, "capture", 0);
    }
    ~log_lines() { log_manager::instance().remove_rule(m_rule); }
    log_lines(const log_lines&) = delete;
    log_lines& operator=(const log_lines&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
    log_rule_id m_rule = 0;
};

inline props::composite parse_sp(const std::string& text)
{
    props::composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(props::append_from_range(bytes, bytes + text.size(), root, errors, L"test.sp"));
    return root;
}

}  // namespace vask::testing
