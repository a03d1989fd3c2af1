/*
 * Cuts the text into tokens one call at a time, carrying a position and a line number between
 * calls. next() first has skip_blanks_and_comments() move to the next significant character, then
 * chooses the token's form by that character. Bad input gives an error token instead of stopping
 * the scan, and a call that finds any character moves the position forward, so a loop over next()
 * reaches the end of the text.
 */
#include "platform/d3dx/detail/xfile_tokenizer.h"

namespace d3dx::xfile {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '-'; }

}  // namespace

void tokenizer::skip_blanks_and_comments()
{
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            ++m_pos;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == ';' || c == ',') {
            // Semicolons and commas count as blanks, so callers never see them: `1;2;,` gives just
            // two integers.
            ++m_pos;
        } else if (c == '#' || (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/')) {
            // Stops on the newline, not past it, so that the outer loop counts the line.
            while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                ++m_pos;
        } else {
            return;
        }
    }
}

token tokenizer::next()
{
    skip_blanks_and_comments();
    token t;
    // Taken after the skip but before the scan, so a string that spans lines carries the line it
    // opens on.
    t.m_line = m_line;
    if (m_pos >= m_text.size())
        return t;
    const std::size_t start = m_pos;
    const char c = m_text[m_pos];
    auto single = [&](token_kind kind) {
        ++m_pos;
        t.m_kind = kind;
        t.m_text = m_text.substr(start, 1);
        return t;
    };
    switch (c) {
    case '{':
        return single(token_kind::k_open_brace);
    case '}':
        return single(token_kind::k_close_brace);
    case '[':
        return single(token_kind::k_open_bracket);
    case ']':
        return single(token_kind::k_close_bracket);
    default:
        break;
    }
    if (c == '"' || c == '<') {
        // There are no escapes: the first matching closer ends the text, even after a backslash.
        const char close = c == '"' ? '"' : '>';
        std::size_t end = start + 1;
        while (end < m_text.size() && m_text[end] != close) {
            if (m_text[end] == '\n')
                ++m_line;
            ++end;
        }
        if (end >= m_text.size()) {
            m_pos = m_text.size();
            t.m_kind = token_kind::k_error;
            return t;
        }
        t.m_kind = c == '"' ? token_kind::k_string : token_kind::k_guid;
        t.m_text = m_text.substr(start + 1, end - start - 1);
        m_pos = end + 1;
        return t;
    }
    if (is_name_start(c)) {
        while (m_pos < m_text.size() && is_name_char(m_text[m_pos]))
            ++m_pos;
        t.m_kind = token_kind::k_name;
        t.m_text = m_text.substr(start, m_pos - start);
        return t;
    }
    if (is_digit(c) || c == '-' || c == '+' || c == '.') {
        std::size_t p = m_pos;
        if (m_text[p] == '-' || m_text[p] == '+')
            ++p;
        std::size_t digits = 0;
        while (p < m_text.size() && is_digit(m_text[p])) {
            ++p;
            ++digits;
        }
        bool integer = true;
        if (p < m_text.size() && m_text[p] == '.') {
            integer = false;
            ++p;
            while (p < m_text.size() && is_digit(m_text[p])) {
                ++p;
                ++digits;
            }
        }
        if (digits > 0 && p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            std::size_t q = p + 1;
            if (q < m_text.size() && (m_text[q] == '-' || m_text[q] == '+'))
                ++q;
            // An exponent counts only with a digit in it: `2e5` is one float, while `2e` gives the
            // integer `2` and leaves `e` to start a name.
            if (q < m_text.size() && is_digit(m_text[q])) {
                integer = false;
                while (q < m_text.size() && is_digit(m_text[q]))
                    ++q;
                p = q;
            }
        }
        // A lone sign or dot has no digits and falls through to the error token; `.5` and `5.` are
        // floats.
        if (digits > 0) {
            m_pos = p;
            t.m_kind = integer ? token_kind::k_integer : token_kind::k_float;
            t.m_text = m_text.substr(start, p - start);
            return t;
        }
    }
    ++m_pos;
    t.m_kind = token_kind::k_error;
    t.m_text = m_text.substr(start, 1);
    return t;
}

}  // namespace d3dx::xfile
