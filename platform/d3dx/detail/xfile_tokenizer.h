#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// Tokens of the text ".x" format after its 16-byte header: names, numbers, quoted
// strings, braces, brackets and <GUID>s. Separators (';' and ',') and comments ("//"
// and "#" to the line end) carry no meaning for the reader and are passed over.

#include <cstddef>
#include <string_view>

namespace d3dx::xfile {

enum class token_kind {
    k_end,
    k_name,
    k_integer,
    k_float,
    k_string,
    k_guid,
    k_open_brace,
    k_close_brace,
    k_open_bracket,
    k_close_bracket,
    // A character that starts no token, or a string or GUID cut off by the end.
    k_error,
};

struct token {
    token_kind m_kind = token_kind::k_end;
    // The token's characters (a string's without its quotes).
    std::string_view m_text;
    // Line of the token's first character, from 1.
    std::size_t m_line = 1;
};

class tokenizer {
public:
    explicit tokenizer(std::string_view text) : m_text(text) {}

    token next();

private:
    void skip_blanks_and_comments();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};

}  // namespace d3dx::xfile
