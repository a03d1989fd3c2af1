#pragma once

// The loaders of the texture and cube-texture caches: a name becomes a file of the
// virtual file system (probing the suffixes when the name has none of them), decoded
// by D3DX with a full mip chain in the managed pool. A file that is missing or cannot
// be decoded gives err_texture, made once and shared by every entry that falls back.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/render/device_resource.h"
#include "platform/d3d9/interfaces.h"

namespace vask {

class dx9_device;

// err_texture's texel at column x, row y (0..31), ARGB: a 4-texel checkerboard of
// light red and black inside an 8-texel checkerboard of opaque and half-transparent.
std::uint32_t err_texture_texel(std::uint32_t x, std::uint32_t y);

// What the two loaders share: the folder, the suffixes and the probe.
class texture_loader_base : public device_resource {
public:
    // The suffix list is split at ':' with empty pieces dropped; each is logged.
    texture_loader_base(dx9_device& device, std::wstring folder, std::wstring_view suffix_list);

    const std::vector<std::wstring>& suffixes() const { return m_suffixes; }
    // folder + name, with the first suffix the virtual file system has as a file when
    // the name ends in none of them (case-sensitive); the bare path when none exists.
    std::wstring resolve_path(const std::wstring& name) const;

protected:
    dx9_device* m_device;
    std::wstring m_folder;
    std::vector<std::wstring> m_suffixes;
};

class texture_loader final : public resource_loader<d3d9::texture>, public texture_loader_base {
public:
    // Registers with the device at the end.
    texture_loader(dx9_device& device, std::wstring folder, std::wstring_view suffix_list);
    ~texture_loader() override;

    // The parameter only separates cache entries.
    d3d9::texture* load(const std::wstring& name, std::int32_t parameter) override;

    // Drops err_texture (also when it is already gone); the next fallback makes a new one.
    void on_lost_device() override;
    void on_reset_device() override {}

private:
    d3d9::texture* err_texture();

    d3d9::texture* m_err_texture = nullptr;
};

class cube_texture_loader final : public resource_loader<d3d9::cube_texture>, public texture_loader_base {
public:
    cube_texture_loader(dx9_device& device, std::wstring folder, std::wstring_view suffix_list);
    ~cube_texture_loader() override;

    d3d9::cube_texture* load(const std::wstring& name, std::int32_t parameter) override;

    void on_lost_device() override;
    void on_reset_device() override {}

private:
    d3d9::cube_texture* err_texture();

    d3d9::cube_texture* m_err_texture = nullptr;
};

}  // namespace vask
