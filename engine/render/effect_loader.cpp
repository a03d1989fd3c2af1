/*
 * Compiles an effect file with the defines collected so far, selects a technique it can run and
 * hands the effect to the caller. A failure on that path is logged and ends in a shared error
 * effect, which is compiled on first need and then kept. The loader holds its own reference to
 * that effect and to the parameter pool until it is destroyed. Defines affect later loads only, so
 * they must be added before the effects that need them.
 */
#include "engine/render/effect_loader.h"

#include <cstring>

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "platform/d3d9/error_text.h"
#include "platform/d3dx/buffer.h"

namespace vask {

const char k_err_effect_text[] = R"(// built-in error effect
float4x4 matrix_world_view_projection;

glsl_vertex vs_err {
  void main() { gl_Position = matrix_world_view_projection * vec4(in_position, 1.0); }
}
glsl_fragment ps_err {
  void main() { out_color = vec4(1.0, 0.0, 1.0, 1.0); }
}

technique t0 {
  pass p0 {
    ZWriteEnable = true; ZEnable = true; CullMode = CCW;
    VertexShader = vs_err;
    TextureFactor = 0xffc03030;
    ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor; ColorArg2[0] = Current;
    AlphaOp[0] = SelectArg1;
    ColorOp[1] = Disable; AlphaOp[1] = Disable;
  }
  pass p1 { VertexShader = 0; PixelShader = 0; }
}
)";

namespace {

// The text of an error buffer (it counts its closing zero).
std::string buffer_text(d3dx::buffer* b)
{
    if (!b || !b->get_buffer_pointer())
        return {};
    const char* p = static_cast<const char*>(b->get_buffer_pointer());
    // The length search stops at the buffer size, so text without a closing zero is not read past
    // its end.
    return std::string(p, strnlen(p, b->get_buffer_size()));
}

// Software vertex processing on for the length of one compile, off again however
// the compile ends.
class software_processing_scope {
public:
    // When processing is not wanted the device pointer stays null, which turns both the switch-on
    // and the switch-off into no-ops.
    software_processing_scope(d3d9::device* device, bool on) : m_device(on ? device : nullptr)
    {
        if (m_device)
            m_device->set_software_vertex_processing(true);
    }
    ~software_processing_scope()
    {
        if (m_device)
            m_device->set_software_vertex_processing(false);
    }
    software_processing_scope(const software_processing_scope&) = delete;
    software_processing_scope& operator=(const software_processing_scope&) = delete;

private:
    d3d9::device* m_device;
};

}  // namespace

effect_loader::effect_loader(dx9_device& device, std::wstring folder, std::wstring extension)
    : m_device(&device), m_folder(std::move(folder)), m_extension(std::move(extension)), m_includes(L"")
{
    if ((device.factory().behaviour_flags() & d3d9::k_create_software_vertex_processing) != 0)
        m_compile_flags = k_software_compile_flags;
    log_record(log_gfx()) << "Creating pool to share effect params\n";
    if (d3d9::failed(d3dx::create_effect_pool(&m_pool))) {
        // Loading goes on without a pool: a null pool is passed to the compile, and parameters are
        // then not shared between effects.
        m_pool = nullptr;
        log_record(log_error()) << "Failed to create effect pool\n";
    }
}

effect_loader::~effect_loader()
{
    // These are the loader's own references; callers that received the error effect hold theirs
    // and may outlive the loader.
    if (m_pool)
        m_pool->release();
    if (m_err_effect)
        m_err_effect->release();
}

void effect_loader::add_define(std::string name, std::string definition)
{
    m_defines.push_back({std::move(name), std::move(definition)});
}

d3dx::effect* effect_loader::load(const std::wstring& name, std::int32_t parameter)
{
    const std::wstring path = m_folder + name + m_extension;
    log_record(log_resource()) << "Loading effect `" << narrow(path) << "'\n";

    std::vector<d3dx::macro> macros;
    // The macros point into the strings of m_defines, so that list must not change before the
    // compile returns.
    for (const define& d : m_defines)
        macros.push_back({d.m_name.c_str(), d.m_definition.c_str()});
    // D3DX finds the end of the array by a pair of nulls. Two defines make three entries; no
    // defines make a null array instead.
    if (!macros.empty())
        macros.push_back({nullptr, nullptr});

    // This lives until the function returns, so it also covers a first compile of the error effect
    // inside fall_back. Parameter 1 on a mixed device switches it on; parameter 2 does not, as bit
    // 0 is clear.
    const software_processing_scope software(m_device->device(),
                                             (parameter & 1) != 0 && m_device->mixed_vertex_processing());
    d3dx::effect* effect = nullptr;
    d3dx::buffer* errors = nullptr;
    const d3d9::hresult hr = d3dx::create_effect_from_file(
        m_device->device(), path.c_str(), macros.empty() ? nullptr : macros.data(), &m_includes,
        m_compile_flags | d3dx::k_fx_not_cloneable, m_pool, &effect, &errors);
    // The text is copied before the buffer is released, because the messages live in the buffer.
    const std::string error_text = buffer_text(errors);
    if (errors)
        errors->release();

    if (d3d9::failed(hr)) {
        std::wstring text = L"Failed to load effect: ";
        // Compiler messages say more than a result code, so the code's name and description are
        // used only when there is no text.
        if (!error_text.empty())
            text += widen(error_text);
        else
            text += L"error: (" + widen(d3d9::error_name(hr)) + L") " + widen(d3d9::error_description(hr));
        std::string line = narrow(text);
        // Text that already ends in a newline is left alone, which avoids a blank line in the log.
        if (line.empty() || line.back() != '\n')
            line += '\n';
        log_record(log_error()) << line;
        return fall_back(effect);
    }

    d3dx::handle technique = nullptr;
    // Passing null starts the search at the first technique. The handle is tested as well, so
    // success without a technique counts as none found.
    if (d3d9::succeeded(effect->find_next_valid_technique(nullptr, &technique)) && technique) {
        if (d3d9::succeeded(effect->set_technique(technique)))
            return effect;
        log_record(log_error()) << "Failed to set technique\n";
    } else {
        log_record(log_error()) << "No valid techniques found.\n";
    }
    return fall_back(effect);
}

// Takes over the reference to the failed effect, which may be null, and returns the error effect
// with a new reference. If the error effect cannot be compiled the result is null, and the next
// failure tries again.
d3dx::effect* effect_loader::fall_back(d3dx::effect* failed)
{
    log_record(log_error()) << "  Returning err_effect\n";
    if (!m_err_effect)
        m_err_effect = make_err_effect();
    if (failed)
        failed->release();
    // One reference stays with the loader and one goes to the caller, so a caller's release cannot
    // destroy the shared effect.
    if (m_err_effect)
        m_err_effect->add_ref();
    return m_err_effect;
}

d3dx::effect* effect_loader::make_err_effect()
{
    d3dx::effect* effect = nullptr;
    d3dx::buffer* errors = nullptr;
    // Defines, includes and the pool are left out, so this compile does not depend on them.
    const d3d9::hresult hr =
        d3dx::create_effect(m_device->device(), k_err_effect_text, sizeof(k_err_effect_text), nullptr, nullptr,
                            m_compile_flags | d3dx::k_fx_not_cloneable, nullptr, &effect, &errors);
    const std::string error_text = buffer_text(errors);
    if (errors)
        errors->release();
    if (d3d9::failed(hr)) {
        log_record(log_error()) << "Failed to compile err_effect: " << error_text << '\n';
        if (effect)
            effect->release();
        return nullptr;
    }
    return effect;
}

}  // namespace vask
