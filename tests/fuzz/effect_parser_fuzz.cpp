// Preprocesses and parses arbitrary bytes as an effect file. The bytes split at the
// first NUL: before it the main file, after it the text of every include, so
// include chains and cycles are reached too.

#include "platform/d3dx/detail/effect_dialect.h"
#include "platform/d3dx/detail/effect_glsl.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class fuzz_include final : public d3dx::include {
public:
    explicit fuzz_include(std::string_view text) : m_text(text) {}
    d3dx::hresult open(d3dx::include_type, const char* name, const void*, const void** data,
                       std::uint32_t* bytes) override
    {
        if (std::string_view(name) == "missing.fxh")
            return d3d9::k_err_not_found;
        *data = m_text.data();
        *bytes = static_cast<std::uint32_t>(m_text.size());
        ++m_open;
        return d3d9::k_ok;
    }
    d3dx::hresult close(const void*) override
    {
        --m_open;
        return d3d9::k_ok;
    }
    int m_open = 0;

private:
    std::string_view m_text;
};

const d3dx::macro k_macros[] = {{"SKIN_MATRIX_ARRAY_SIZE", "30"}, {nullptr, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t split = all.find('\0');
    const std::string_view main_text = all.substr(0, split);
    const std::string_view include_text = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
    fuzz_include includes(include_text);
    d3dx::fx_program program;
    std::string errors;
    if (d3dx::parse_effect_text("fuzz.fx", main_text, k_macros, &includes, program, errors)) {
        for (const d3dx::fx_technique& t : program.m_techniques)
            for (const d3dx::fx_pass& p : t.m_passes)
                d3dx::build_pass_program(program, p);
    }
    if (includes.m_open != 0)
        __builtin_trap();
    return 0;
}
