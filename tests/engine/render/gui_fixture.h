/*
 * Gives drawing tests real resource objects without image files. An effect is compiled from a
 * fixture file and wrapped in a cache entry that its wrapper owns, and textures are created on
 * demand by a loader that a cache calls by name. Both owners release what they hold when
 * destroyed, so they must go before the device does.
 */
#pragma once

// What the 2-D drawing tests share: the interface effect of the fixtures loaded on
// a device, and a texture cache whose loader makes blank textures of sizes the test
// names (64 x 64 for any other name).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "engine/core/resource_cache.h"
#include "engine/render/effect_scopes.h"
#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"

namespace vask::testing {

// The caller owns the returned effect and must release it. Failures are recorded as test failures
// and do not stop the test, so the result can be null.
inline d3dx::effect* load_fixture_effect(d3d9::device* device, const char* path)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty()) << path;
    d3dx::effect* effect = nullptr;
    d3dx::buffer* errors = nullptr;
    const d3d9::hresult hr = d3dx::create_effect(device, text.data(), static_cast<std::uint32_t>(text.size()), nullptr,
                                                 nullptr, 0, nullptr, &effect, &errors);
    // The compiler's messages are read here, before the buffer is released below.
    EXPECT_EQ(hr, d3d9::k_ok) << (errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
    if (errors)
        errors->release();
    return effect;
}

// The effect "igui" as the effect cache would hold it.
class gui_effect {
public:
    explicit gui_effect(d3d9::device* device)
    {
        m_entry.m_key = {1, L"igui"};
        m_entry.m_object = load_fixture_effect(device, "fixtures/gui/igui.fx");
    }
    ~gui_effect()
    {
        if (m_entry.m_object)
            m_entry.m_object->release();
    }
    // A copy would hold the same effect pointer and release it a second time.
    gui_effect(const gui_effect&) = delete;
    gui_effect& operator=(const gui_effect&) = delete;

    effect_entry* entry() { return &m_entry; }
    d3dx::effect* operator->() { return m_entry.m_object; }

private:
    effect_entry m_entry;
};

class blank_texture_loader final : public resource_loader<d3d9::texture> {
public:
    explicit blank_texture_loader(d3d9::device* device) : m_device(device) {}

    // Must be called before the name is first fetched through a cache, because the size is read
    // only when the texture is made.
    void set_size(const std::wstring& name, std::uint32_t width, std::uint32_t height)
    {
        m_sizes[name] = {width, height};
    }

    d3d9::texture* load(const std::wstring& name, std::int32_t) override
    {
        std::pair<std::uint32_t, std::uint32_t> size{64, 64};
        if (auto found = m_sizes.find(name); found != m_sizes.end())
            size = found->second;
        // Stays null if creation fails, so the caller gets null along with the recorded failure.
        d3d9::texture* texture = nullptr;
        EXPECT_EQ(m_device->create_texture(size.first, size.second, 1, 0, d3d9::format::k_a8r8g8b8,
                                           d3d9::pool::k_managed, &texture),
                  d3d9::k_ok);
        return texture;
    }

private:
    d3d9::device* m_device;
    std::map<std::wstring, std::pair<std::uint32_t, std::uint32_t>> m_sizes;
};

// Releases what its loader made.
class blank_texture_cache : public resource_cache<d3d9::texture> {
public:
    explicit blank_texture_cache(blank_texture_loader& loader) : resource_cache<d3d9::texture>(loader) {}
    ~blank_texture_cache() override
    {
        // Entries whose texture has already been dropped hold null and are passed over.
        for (auto& [key, entry] : entries())
            if (entry.m_object)
                entry.m_object->release();
    }
};

}  // namespace vask::testing
