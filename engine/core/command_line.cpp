#include "engine/core/command_line.h"

#include "engine/core/log_channels.h"
#include "engine/core/string_convert.h"

#include <boost/spirit/include/classic.hpp>

#include <algorithm>

namespace vask {

namespace {

namespace sp = boost::spirit::classic;

using iterator = const wchar_t*;
using rule = sp::rule<sp::scanner<iterator>>;

// The parse state shared by the actions. The current value is deliberately kept from
// one option to the next: an option without a value of its own takes the last one.
struct parse_state {
    std::map<std::wstring, std::wstring>& m_options;
    std::wstring m_name;
    std::wstring m_value;
    bool m_error = false;
};

void parse(std::wstring_view text, parse_state& state)
{
    const auto set_name = [&state](iterator first, iterator last) { state.m_name.assign(first, last); };
    const auto set_bare_value = [&state](iterator first, iterator last) { state.m_value.assign(first, last); };
    // Attached to the whole quoted form so that an unclosed quote sets nothing.
    const auto set_quoted_value = [&state](iterator first, iterator last) {
        state.m_value.assign(first + 1, last - 1);
    };
    const auto add_option = [&state](iterator, iterator) { state.m_options.emplace(state.m_name, state.m_value); };
    const auto set_error = [&state](iterator, iterator) { state.m_error = true; };

    rule quoted_value = (sp::ch_p(L'"') >> *(~sp::ch_p(L'"')) >> sp::ch_p(L'"'))[set_quoted_value];
    // A double quote cannot start a bare value: an unclosed quote is no value at all.
    rule bare_value = ((~sp::space_p - sp::ch_p(L'"')) >> *(~sp::space_p))[set_bare_value];
    rule value_part = +sp::space_p >> ~sp::eps_p(sp::ch_p(L'-')) >> (quoted_value | bare_value);
    rule name = (+(~sp::space_p))[set_name];
    rule option = (*sp::space_p >> sp::ch_p(L'-') >> name >> !value_part)[add_option];
    // A quoted text is one item here too, so that a '-' inside it starts no option.
    rule quoted_text = sp::ch_p(L'"') >> *(~sp::ch_p(L'"')) >> sp::ch_p(L'"');
    rule junk = (+(quoted_text | ~sp::ch_p(L'-')))[set_error];
    rule item = (option >> !junk) | junk;
    rule line = *item;

    sp::parse(text.data(), text.data() + text.size(), line);
}

bool is_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f'; }

// The text form of the arguments after the program's path; false when one had to be
// refused.
bool join_arguments(std::span<const std::wstring> arguments, std::wstring& text)
{
    bool all = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& arg = arguments[i];
        const bool blank = std::any_of(arg.begin(), arg.end(), is_blank);
        const bool option = !arg.empty() && arg.front() == L'-';
        if (arg.find(L'"') != std::wstring::npos || (option && blank)) {
            all = false;
            continue;
        }
        if (!text.empty())
            text.push_back(L' ');
        const bool quote = !option && (arg.empty() || blank || arg.find(L'-') != std::wstring::npos);
        if (quote)
            text.push_back(L'"');
        text += arg;
        if (quote)
            text.push_back(L'"');
    }
    return all;
}

}  // namespace

command_line::command_line(std::wstring_view text)
{
    parse_state state{m_options, {}, {}};
    parse(text, state);
    if (state.m_error)
        log_record(log_warning()) << "Invalid command line: " << narrow(text) << '\n';
}

command_line::command_line(std::span<const std::wstring> arguments)
{
    std::wstring text;
    const bool all = join_arguments(arguments, text);
    parse_state state{m_options, {}, {}};
    parse(text, state);
    if (state.m_error || !all) {
        std::wstring given;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            given += (i > 1 ? L" " : L"") + arguments[i];
        log_record(log_warning()) << "Invalid command line: " << narrow(given) << '\n';
    }
}

bool command_line::has(const std::wstring& name) const { return m_options.count(name) != 0; }

const std::wstring& command_line::get(const std::wstring& name) const
{
    const auto it = m_options.find(name);
    return it == m_options.end() ? m_empty : it->second;
}

}  // namespace vask
