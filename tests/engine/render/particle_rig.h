#pragma once

// What particle tests draw with on the null device: the recording effect, 1 x 1
// textures, the fixture effect and texture of fixtures/particles, and the effect and
// texture caches over either.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/props_parser.h"
#include "engine/core/resource_cache.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/texture.h"
#include "recording_effect.h"

namespace vask::testing {

// Makes a new recording effect on each call and notes the parameter and name asked for, in call
// order, so a test can check which loads took place.
class particle_effect_loader final : public resource_loader<d3dx::effect> {
public:
    d3dx::effect* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_requests.emplace_back(parameter, name);
        m_last = new recording_effect;
        return m_last;
    }
    std::vector<std::pair<std::int32_t, std::wstring>> m_requests;
    // The newest effect, not owned here: the pointer is dead once the caches struct has released
    // its entries.
    recording_effect* m_last = nullptr;
};

class particle_texture_loader final : public resource_loader<d3d9::texture> {
public:
    explicit particle_texture_loader(d3d9::device* device) : m_device(device) {}
    d3d9::texture* load(const std::wstring& name, std::int32_t parameter) override
    {
        m_requests.emplace_back(parameter, name);
        d3d9::texture* t = nullptr;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a pointer.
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
    // The body runs before the members are destroyed, so the entries can still be walked here.
    ~particle_caches()
    {
        for (auto& [key, entry] : m_effects.entries())
            entry.m_object->release();
        for (auto& [key, entry] : m_textures.entries())
            entry.m_object->release();
    }
    // A copy would release the same objects a second time, and its caches would refer to the
    // loaders of the original.
    particle_caches(const particle_caches&) = delete;
    particle_caches& operator=(const particle_caches&) = delete;

    // The cast holds only because particle_effect_loader creates nothing but recording effects.
    recording_effect& p1() { return *static_cast<recording_effect*>(m_effects.get(L"p1", 1)->m_object); }

    // The loaders must stay declared before the caches, which are initialised with references to
    // them.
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
        // The path is relative, so the tests must run from the directory that contains fixtures.
        const std::wstring path = L"fixtures/particles/" + name + L".fx";
        EXPECT_EQ(d3dx::create_effect_from_file(m_device, path.c_str(), nullptr, nullptr, 0, nullptr, &e, &errors),
                  d3d9::k_ok)
            << (errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
        // The buffer may be filled even when the effect compiles, for instance with warnings, so
        // its release does not depend on the result.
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
        // The name is narrowed character by character, so fixture names have to be plain ASCII. A
        // file that does not open leaves the byte vector empty and is not reported at this point.
        std::ifstream in("fixtures/particles/" + std::string(name.begin(), name.end()) + ".png", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        d3d9::texture* t = nullptr;
        // Width and height 0 take the size from the image. The single mip level means no smaller
        // levels are generated.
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

// The same ownership as particle_caches, but over real files. The real-device test declares it
// outside the block of its effect manager, so the manager goes first.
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

// A failed parse is recorded as a test failure, but the tree is returned as far as it was read, so
// the caller carries on.
inline props::composite parse_sp(const std::string& text)
{
    props::composite root;
    std::wstring errors;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_TRUE(props::append_from_range(bytes, bytes + text.size(), root, errors, L"test.sp"));
    return root;
}

}  // namespace vask::testing
