#pragma once

// Effects (ID3DXEffect and its pool and include callback) over the effect dialect of
// EFFECTS.md: parameters set by name, techniques of passes with render states and
// GLSL programs, Begin/End that save and restore the device state a technique sets.

#include <cstdint>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/maths.h"

namespace d3dx {

class buffer;

using d3d9::hresult;

// D3DXHANDLE of a technique: opaque, null for none, valid as long as its effect.
using handle = const struct technique_tag*;

// Compile flags: D3DXSHADER_* and D3DXFX_* values.
constexpr std::uint32_t k_shader_debug = 0x1;
constexpr std::uint32_t k_shader_skip_validation = 0x2;
constexpr std::uint32_t k_shader_skip_optimization = 0x4;
constexpr std::uint32_t k_fx_not_cloneable = 0x800;

// Begin flags: D3DXFX_DONOTSAVESTATE and its relatives.
constexpr std::uint32_t k_fx_do_not_save_state = 0x1;
constexpr std::uint32_t k_fx_do_not_save_shader_state = 0x2;
constexpr std::uint32_t k_fx_do_not_save_sampler_state = 0x4;

// D3DXMACRO: a predefined macro; an array of them ends with {null, null}.
struct macro {
    const char* m_name = nullptr;
    const char* m_definition = nullptr;
};

// D3DXINCLUDE_TYPE: "name" is local, <name> is system.
enum class include_type : std::uint32_t { k_local = 0, k_system = 1 };

// ID3DXInclude: the program's source of #include files. parent_data is the data
// pointer open gave for the including file, null for the main file. The data stays
// valid until close(data).
class include {
public:
    virtual hresult open(include_type type, const char* file_name, const void* parent_data, const void** data,
                         std::uint32_t* bytes) = 0;
    virtual hresult close(const void* data) = 0;
    virtual ~include() = default;
};

// ID3DXEffectPool: holds the values of `shared` parameters for every effect made
// with it.
class effect_pool : public d3d9::unknown {};

// ID3DXEffect. Names are parameter names of the file; an unknown name, or a value
// of the wrong kind, fails with k_err_invalid_call and changes nothing.
class effect : public d3d9::unknown {
public:
    virtual hresult get_device(d3d9::device** out) = 0;
    // Null (and k_ok) for an effect made without a pool.
    virtual hresult get_pool(effect_pool** out) = 0;

    // Null when the effect has no such technique (or index).
    virtual handle get_technique_by_name(const char* name) = 0;
    virtual handle get_technique(std::uint32_t index) = 0;
    virtual std::uint32_t get_technique_count() = 0;
    // The technique's name, null for a handle of another effect.
    virtual const char* get_technique_name(handle technique) = 0;
    virtual handle get_current_technique() = 0;
    // Fails for a null handle or a handle of another effect.
    virtual hresult set_technique(handle technique) = 0;
    // k_ok when every pass of the technique compiles and links on this device.
    virtual hresult validate_technique(handle technique) = 0;
    // The first valid technique after `after` (null: from the first) in file order;
    // out becomes null and the result k_s_false when there is none.
    virtual hresult find_next_valid_technique(handle after, handle* out) = 0;

    // Begin saves (unless flags say otherwise) every device state the current
    // technique's passes set; End restores it. Passes run between BeginPass and
    // EndPass; CommitChanges uploads what was set inside a pass.
    virtual hresult begin(std::uint32_t* passes, std::uint32_t flags) = 0;
    virtual hresult begin_pass(std::uint32_t pass) = 0;
    virtual hresult commit_changes() = 0;
    virtual hresult end_pass() = 0;
    virtual hresult end() = 0;

    virtual hresult set_float(const char* name, float value) = 0;
    virtual hresult set_float_array(const char* name, const float* values, std::uint32_t count) = 0;
    virtual hresult set_int(const char* name, std::int32_t value) = 0;
    virtual hresult set_bool(const char* name, bool value) = 0;
    // A vector parameter takes as many components as it has (float to float4).
    virtual hresult set_vector(const char* name, const vector4& value) = 0;
    virtual hresult set_vector_array(const char* name, const vector4* values, std::uint32_t count) = 0;
    // D3DX matrices (row vectors) are kept and uploaded unchanged.
    virtual hresult set_matrix(const char* name, const matrix& value) = 0;
    virtual hresult set_matrix_array(const char* name, const matrix* values, std::uint32_t count) = 0;
    // A texture or cube texture, or null; `texture` parameters take 2-D textures and
    // `texturecube` parameters cube textures.
    virtual hresult set_texture(const char* name, d3d9::base_texture* value) = 0;

    virtual hresult get_float(const char* name, float* out) = 0;
    virtual hresult get_int(const char* name, std::int32_t* out) = 0;
    virtual hresult get_bool(const char* name, bool* out) = 0;
    virtual hresult get_vector(const char* name, vector4* out) = 0;
    virtual hresult get_matrix(const char* name, matrix* out) = 0;
    virtual hresult get_matrix_array(const char* name, matrix* out, std::uint32_t count) = 0;
    // Adds a reference to the texture it gives (null when none is set).
    virtual hresult get_texture(const char* name, d3d9::base_texture** out) = 0;

    // Parameters and programs survive a Reset (GL programs live in the device's
    // context, which outlives it); both calls succeed.
    virtual hresult on_lost_device() = 0;
    virtual hresult on_reset_device() = 0;
};

// D3DXCreateEffect: the effect of `size` bytes of dialect text. macros (may be null)
// are predefined in order; include (may be null) opens #include files. On failure
// errors (may be null) receives the messages, one "NAME(LINE): error: TEXT" a line.
hresult create_effect(d3d9::device* device, const void* data, std::uint32_t size, const macro* macros,
                      include* includes, std::uint32_t flags, effect_pool* pool, effect** out, buffer** errors);

// D3DXCreateEffectFromFileW: the same, with the main file read from the disk path
// (UTF-16 units). A missing file fails with k_err_not_found and no error text.
hresult create_effect_from_file(d3d9::device* device, const wchar_t* path, const macro* macros, include* includes,
                                std::uint32_t flags, effect_pool* pool, effect** out, buffer** errors);

// D3DXCreateEffectPool.
hresult create_effect_pool(effect_pool** out);

}  // namespace d3dx
