#pragma once

// The loader of the effect cache: compiles "shader/NAME.fx" from the disk with the
// loader's defines, one pool for shared parameters and includes from the virtual
// file system; picks the first valid technique; falls back to the built-in error
// effect whenever a file cannot be used.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/resource_cache.h"
#include "engine/render/effect_include_handler.h"
#include "platform/d3dx/effect.h"

namespace vask {

class dx9_device;

// The bone-matrix count skinned effects are compiled for.
constexpr int k_skin_matrix_array_size = 30;

// Compile flags on a device that forces software vertex processing:
// D3DXSHADER_DEBUG | D3DXSHADER_SKIPOPTIMIZATION.
constexpr std::uint32_t k_software_compile_flags = d3dx::k_shader_debug | d3dx::k_shader_skip_optimization;

class effect_loader final : public resource_loader<d3dx::effect> {
public:
    struct define {
        std::string m_name;
        std::string m_definition;
    };

    // The device is borrowed; the path of an effect is folder + name + extension.
    effect_loader(dx9_device& device, std::wstring folder, std::wstring extension);
    ~effect_loader() override;
    effect_loader(const effect_loader&) = delete;
    effect_loader& operator=(const effect_loader&) = delete;

    // Parameter bit 0: compile with software vertex processing on (mixed devices).
    // Never null while the error effect compiles.
    d3dx::effect* load(const std::wstring& name, std::int32_t parameter) override;
    // The built-in error effect with one reference for the caller, or null.
    d3dx::effect* make_err_effect();

    void add_define(std::string name, std::string definition);

    std::uint32_t compile_flags() const { return m_compile_flags; }
    const std::vector<define>& defines() const { return m_defines; }
    d3dx::effect_pool* pool() const { return m_pool; }
    d3dx::effect* err_effect() const { return m_err_effect; }
    effect_include_handler& include_handler() { return m_includes; }

private:
    d3dx::effect* fall_back(d3dx::effect* failed);

    dx9_device* m_device;
    std::wstring m_folder;
    std::wstring m_extension;
    std::uint32_t m_compile_flags = 0;
    std::vector<define> m_defines;
    d3dx::effect* m_err_effect = nullptr;
    d3dx::effect_pool* m_pool = nullptr;
    effect_include_handler m_includes;
};

// The error effect's text in the effect dialect: the matrix that draw code never
// sets, technique "t0" with pass "p0" (a vertex shader and the texture factor
// selected by stage 0) and pass "p1" (the fixed-function pipeline), so anything
// drawn with it comes out in the texture factor's colour.
extern const char k_err_effect_text[];

}  // namespace vask
