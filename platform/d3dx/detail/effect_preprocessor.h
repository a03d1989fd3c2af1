#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// The C preprocessor of effect files (Boost.Wave): predefined macros from the
// caller's array, #include through the program's include callback, conditionals.
// The result is the token stream the dialect parser reads, each token with the
// file and line it came from.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3dx/effect.h"

namespace d3dx {

struct fx_token {
    enum class kind : std::uint8_t { k_identifier, k_number, k_string, k_punct, k_other };
    kind m_kind = kind::k_other;
    // White space or a line end came before it (the shader text keeps it apart).
    bool m_space_before = false;
    std::uint32_t m_file = 0;  // index into fx_source::m_files
    std::uint32_t m_line = 0;
    std::string m_text;
};

struct fx_source {
    std::vector<fx_token> m_tokens;
    std::vector<std::string> m_files;  // [0] is the main file
};

// Deepest #include nesting accepted (a cycle stops here with an error).
constexpr std::uint32_t k_max_include_depth = 32;
// Most tokens macro expansion may produce, against definitions that grow without bound.
constexpr std::size_t k_max_expanded_tokens = 1u << 20;

// False on an error, with one "NAME(LINE): error: TEXT" line appended to errors.
// Every file opened through includes is closed again before it returns.
bool preprocess_effect(std::string_view main_name, std::string_view text, const macro* macros, include* includes,
                       fx_source& out, std::string& errors);

// "NAME(LINE): error: TEXT\n".
std::string format_error(std::string_view file, std::uint32_t line, std::string_view text);

}  // namespace d3dx
