#include "engine/core/props_parser.h"

#include "engine/core/compat.h"
#include "engine/core/log_channels.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"

#include <boost/spirit/include/classic_chset.hpp>
#include <boost/spirit/include/classic_core.hpp>

#include <string_view>
#include <vector>

namespace vask::props {

namespace sp = boost::spirit::classic;

namespace {

// The parser's own record of the value just parsed; its numbering never leaves here.
enum record_kind {
    k_record_none = 0,
    k_record_int = 1,
    k_record_real = 2,
    k_record_string = 3,
    k_record_composite = 4,
    k_record_array = 5,
};

// Counts line ends in front of a position; LF, CR, CR LF and LF CR are one each.
// Messages come mostly in text order, so the count goes on from the last position.
template <class Char>
class line_counter {
public:
    explicit line_counter(const Char* first) : m_first(first), m_pos(first) {}

    int line_at(const Char* where)
    {
        if (where < m_pos) {
            m_pos = m_first;
            m_line = 1;
            m_open = 0;
        }
        for (; m_pos < where; ++m_pos) {
            const Char c = *m_pos;
            const bool line_end = c == Char('\n') || c == Char('\r');
            if (line_end && m_open && c != m_open) {
                m_open = 0;  // the second half of a pair
            } else if (line_end) {
                ++m_line;
                m_open = c;
            } else {
                m_open = 0;
            }
        }
        return m_line;
    }

private:
    const Char* m_first;
    const Char* m_pos;
    int m_line = 1;
    Char m_open = 0;
};

}  // namespace

// What the grammar's actions act on; one per append_from_range.
struct parse_context {
    struct record {
        int m_kind = k_record_none;
        std::int32_t m_int = 0;
        float m_real = 0.0f;
        std::wstring m_string;
    };
    struct scope {
        std::wstring m_name;
        composite* m_target;
    };

    parse_context(composite& root, const composite& constants, std::wstring file, const wchar_t* text)
        : m_root(&root), m_constants(&constants), m_file(std::move(file)), m_lines(text)
    {
        m_scopes.push_back({L"global", &root});
    }

    std::wstring m_name;
    std::wstring m_base_path;
    record m_record;
    std::vector<array> m_arrays;
    std::vector<scope> m_scopes;
    composite* m_root;
    const composite* m_constants;
    std::wstring m_errors;
    std::wstring m_file;
    line_counter<wchar_t> m_lines;
    std::size_t m_copied_values = 0;

    std::size_t depth() const { return m_scopes.size() - 1 + m_arrays.size(); }
};

void report_parse_error(parse_context& c, const wchar_t* where, const wchar_t* last, std::wstring_view text)
{
    std::wstring near;
    for (const wchar_t* p = where; p != last && near.size() < 10; ++p)
        near.push_back(*p == L'\n' ? L'/' : *p);
    c.m_errors += c.m_file;
    c.m_errors += L'(';
    c.m_errors += std::to_wstring(c.m_lines.line_at(where));
    c.m_errors += L") : error: ";
    c.m_errors += text;
    c.m_errors += L", near: '";
    c.m_errors += near;
    c.m_errors += L"'\n";
}

std::wstring unescape(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        if (ch == L'\\' && i + 1 < text.size()) {
            switch (text[++i]) {
            case L'b':
                ch = L'\b';
                break;
            case L'n':
                ch = L'\n';
                break;
            case L'r':
                ch = L'\r';
                break;
            case L't':
                ch = L'\t';
                break;
            default:
                ch = text[i];
                break;
            }
        }
        out.push_back(ch);
    }
    return out;
}

void resolve_reference(parse_context& c, std::wstring_view name)
{
    const auto it = c.m_constants->find(name);
    if (it == c.m_constants->end())
        return;
    const value& v = it->second;
    c.m_record = {};
    switch (v.kind()) {
    case k_int:
        c.m_record.m_kind = k_record_int;
        c.m_record.m_int = v.int_value();
        break;
    case k_float:
        c.m_record.m_kind = k_record_real;
        c.m_record.m_real = v.float_value();
        break;
    case k_wstring:
        c.m_record.m_kind = k_record_string;
        c.m_record.m_string = v.wstring_value();
        break;
    default:
        break;
    }
}

namespace {

// A value is parsed from a fresh record, and no base path of an earlier, failed
// composite carries over to it.
void reset_record(parse_context& c)
{
    c.m_record = {};
    c.m_base_path.clear();
}

// The value the record stands for; an array is taken off the array stack.
value take_record(parse_context& c)
{
    value v;
    switch (c.m_record.m_kind) {
    case k_record_int:
        v.set_int(c.m_record.m_int);
        break;
    case k_record_real:
        v.set_float(c.m_record.m_real);
        break;
    case k_record_string:
        v.set_wstring(c.m_record.m_string);
        break;
    case k_record_array:
        if (!c.m_arrays.empty()) {
            v.set_array(std::move(c.m_arrays.back()));
            c.m_arrays.pop_back();
        }
        break;
    default:
        break;
    }
    c.m_record = {};
    return v;
}

void store(parse_context& c)
{
    if (c.m_record.m_kind == k_record_composite) {
        // The composite was stored when it began; only its scope ends here.
        c.m_record = {};
        if (c.m_scopes.size() > 1)
            c.m_scopes.pop_back();
        return;
    }
    value v = take_record(c);
    c.m_scopes.back().m_target->set(c.m_name, std::move(v));
}

void append_element(parse_context& c)
{
    value v = take_record(c);
    if (!c.m_arrays.empty())
        c.m_arrays.back().push_back(std::move(v));
}

// Error alternative: records its message at the position where it is tried (in
// front of any white space) and matches the empty text.
class error_parser : public sp::parser<error_parser> {
public:
    using self_t = error_parser;
    template <class ScannerT>
    struct result {
        using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
    };

    error_parser(parse_context& c, const wchar_t* text) : m_context(&c), m_text(text) {}

    template <class ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        report_parse_error(*m_context, scan.first, scan.last, m_text);
        return scan.empty_match();
    }

private:
    parse_context* m_context;
    const wchar_t* m_text;
};

// Runs its function and matches the empty text. Unlike an action on eps_p it
// does not skip, so an error alternative after it is placed in front of the white
// space that follows.
template <class Function>
class run_parser : public sp::parser<run_parser<Function>> {
public:
    using self_t = run_parser<Function>;
    template <class ScannerT>
    struct result {
        using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
    };

    explicit run_parser(Function f) : m_function(std::move(f)) {}

    template <class ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        m_function();
        return scan.empty_match();
    }

private:
    Function m_function;
};

// After "(": pushes the new array.
bool begin_array(parse_context& c, const wchar_t*, const wchar_t*)
{
    c.m_arrays.emplace_back();
    return true;
}

// After "{": stores the new composite (a copy of the base path's composite, or
// empty) under the current name and makes it the target of the statements that
// follow. Refuses past the budget of copied values.
bool begin_composite(parse_context& c, const wchar_t* where, const wchar_t* last)
{
    const composite* base = c.m_base_path.empty() ? nullptr : find_composite(*c.m_root, c.m_base_path);
    const std::size_t copied = base ? count_values(*base) : 0;
    if (copied > max_copied_values - c.m_copied_values) {
        report_parse_error(c, where, last, L"too many values copied from base composites");
        return false;
    }
    c.m_copied_values += copied;
    // The copy is complete before the member it may come from is overwritten.
    value v;
    v.set_composite(base ? composite(*base) : composite());
    const auto it = c.m_scopes.back().m_target->set(c.m_name, std::move(v));
    c.m_scopes.push_back({c.m_name, it->second.composite_value()});
    c.m_base_path.clear();
    return true;
}

// Begins a nested array or composite and matches the empty text, or refuses
// (with a message) past the nesting limit or when the beginning itself refuses.
class begin_parser : public sp::parser<begin_parser> {
public:
    using self_t = begin_parser;
    using begin_function = bool (*)(parse_context&, const wchar_t* where, const wchar_t* last);
    template <class ScannerT>
    struct result {
        using type = typename sp::match_result<ScannerT, sp::nil_t>::type;
    };

    begin_parser(parse_context& c, begin_function begin) : m_context(&c), m_begin(begin) {}

    template <class ScannerT>
    typename sp::parser_result<self_t, ScannerT>::type parse(const ScannerT& scan) const
    {
        parse_context& c = *m_context;
        if (c.depth() >= max_nesting) {
            report_parse_error(c, scan.first, scan.last, L"too deeply nested");
            return scan.no_match();
        }
        return m_begin(c, scan.first, scan.last) ? scan.empty_match() : scan.no_match();
    }

private:
    parse_context* m_context;
    begin_function m_begin;
};

bool is_wide_space(wchar_t ch)
{
    // The Windows runtime's iswspace, which follows Unicode rather than a locale.
    switch (ch) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return (ch >= 0x09 && ch <= 0x0D) || (ch >= 0x2000 && ch <= 0x200A);
    }
}

class wide_space_parser : public sp::char_parser<wide_space_parser> {
public:
    using self_t = wide_space_parser;
    template <class T>
    bool test(T ch) const
    {
        return is_wide_space(static_cast<wchar_t>(ch));
    }
};

}  // namespace

// White space, "//" comments ended by a line end and "/* */" comments; an
// unterminated comment is no comment. The stream folds only the pairs of CR and LF,
// so a lone CR ends a comment too, as it ends a line everywhere else.
struct comment_skipper : public sp::grammar<comment_skipper> {
    template <class ScannerT>
    struct definition {
        explicit definition(const comment_skipper&)
        {
            skip = wide_space_parser()
                 | (sp::str_p(L"//") >> *(sp::anychar_p - sp::ch_p(L'\n') - sp::ch_p(L'\r')) >>
                    (sp::ch_p(L'\n') | sp::ch_p(L'\r')))
                 | (sp::str_p(L"/*") >> *(sp::anychar_p - sp::str_p(L"*/")) >> sp::str_p(L"*/"));
        }
        const sp::rule<ScannerT>& start() const { return skip; }
        sp::rule<ScannerT> skip;
    };
};

struct grammar : public sp::grammar<grammar> {
    explicit grammar(parse_context& c) : m_context(c) {}

    template <class ScannerT>
    struct definition {
        explicit definition(const grammar& self)
            : name_chars(L"0-9A-Za-z._"), path_chars(L"0-9A-Za-z/._")
        {
            parse_context& c = self.m_context;
            const auto error = [&c](const wchar_t* text) { return error_parser(c, text); };

            const auto set_name = [&c](const wchar_t* first, const wchar_t* last) {
                c.m_name.assign(first, last);
                reset_record(c);
            };
            const auto do_store = [&c](const wchar_t*, const wchar_t*) { store(c); };
            const auto set_real = [&c](double v) {
                c.m_record.m_kind = k_record_real;
                c.m_record.m_real = static_cast<float>(v);
            };
            const auto set_hex = [&c](unsigned v) {
                c.m_record.m_kind = k_record_int;
                c.m_record.m_int = static_cast<std::int32_t>(v);
            };
            const auto set_int = [&c](int v) {
                c.m_record.m_kind = k_record_int;
                c.m_record.m_int = v;
            };
            // Runs on the whole literal, quotes included, so that one without its
            // closing quote leaves the record empty.
            const auto set_string = [&c](const wchar_t* first, const wchar_t* last) {
                c.m_record.m_kind = k_record_string;
                c.m_record.m_string = unescape(std::wstring_view(first + 1, static_cast<std::size_t>(last - first) - 2));
            };
            const auto resolve = [&c](const wchar_t* first, const wchar_t* last) {
                resolve_reference(c, std::wstring_view(first, static_cast<std::size_t>(last - first)));
            };
            const auto set_base = [&c](const wchar_t* first, const wchar_t* last) { c.m_base_path.assign(first, last); };
            const auto array_closed = run_parser([&c] { c.m_record.m_kind = k_record_array; });
            // An array whose first element failed leaves the stack as it found it.
            const auto array_failed = run_parser([&c] {
                if (!c.m_arrays.empty())
                    c.m_arrays.pop_back();
            });
            const auto element_begins = run_parser([&c] { reset_record(c); });
            const auto element_done = run_parser([&c] { append_element(c); });
            const auto composite_closed = run_parser([&c] { c.m_record.m_kind = k_record_composite; });

            top = file >> sp::end_p;
            file = +(statement[do_store]) | error(L"invalid statement");
            statement = name_token >> (any_value | error(L"expecting value"));
            name_token = sp::lexeme_d[+name_chars][set_name];
            any_value = plain_value | composite_value;
            plain_value = real | integer | string_literal | array_value | reference;
            real = sp::strict_real_p[set_real];
            integer = sp::lexeme_d[(sp::str_p(L"0x") >> (sp::hex_p[set_hex] | error(L"invalid number")))
                                   | sp::int_p[set_int]];
            string_literal = sp::lexeme_d[(sp::ch_p(L'"') >> *(sp::anychar_p - sp::ch_p(L'"')) >> sp::ch_p(L'"'))[set_string]];
            array_value = sp::ch_p(L'(') >> begin_parser(c, begin_array)
                 >> ((element >> *(sp::ch_p(L',') >> element)
                      >> (sp::ch_p(L')') | error(L"no matching closing brace for array")) >> array_closed)
                     | (array_failed >> sp::nothing_p));
            // A composite cannot be an array element: its scope would outlive the
            // array that holds it.
            element = element_begins
                   >> (plain_value | (sp::eps_p(composite_head) >> error(L"composite value in array")))
                   >> element_done;
            reference = sp::lexeme_d[sp::ch_p(L'$') >> (+path_chars)[resolve]];
            composite_head = !(sp::ch_p(L':') >> sp::lexeme_d[+path_chars]) >> sp::ch_p(L'{');
            composite_value = !(sp::ch_p(L':') >> sp::lexeme_d[+path_chars][set_base]) >> sp::ch_p(L'{')
                     >> begin_parser(c, begin_composite) >> *(statement[do_store])
                     >> (sp::ch_p(L'}') | error(L"unmatched brace")) >> composite_closed;
        }

        const sp::rule<ScannerT>& start() const { return top; }

        sp::chset<wchar_t> name_chars;
        sp::chset<wchar_t> path_chars;
        sp::rule<ScannerT> top, file, statement, name_token, any_value, plain_value, real, integer, string_literal,
            array_value, element, reference, composite_head, composite_value;
    };

    parse_context& m_context;
};

namespace {

void log_text(const log_channel& channel, const std::wstring& text)
{
    log_record record(channel);
    record << text;
    if (text.empty() || text.back() != L'\n')
        record << '\n';
}

// The line of the first byte sequence that is not UTF-8. Line ends are ASCII and
// never part of a longer sequence, so each line converts on its own.
int first_bad_utf8_line(const std::uint8_t* first, const std::uint8_t* last)
{
    line_counter<std::uint8_t> lines(first);
    const std::uint8_t* start = first;
    for (const std::uint8_t* p = first;; ++p) {
        if (p == last || *p == '\n' || *p == '\r') {
            std::wstring ignored;
            if (!utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start)),
                               ignored))
                return lines.line_at(start);
            if (p == last)
                return lines.line_at(p);
            start = p + 1;
        }
    }
}

// A phrase-level parse of the whole text. The scanner skips as soon as it is made;
// the parse starts in front of that skip so that an error at the very start is
// placed at the start, as everywhere else.
template <class Parser, class Skipper>
bool parse_text(const wchar_t* first, const wchar_t* last, const Parser& p, const Skipper& skipper)
{
    using iteration_policy = sp::skip_parser_iteration_policy<Skipper>;
    using policies = sp::scanner_policies<iteration_policy>;
    const wchar_t* current = first;
    const sp::scanner<const wchar_t*, policies> scan(current, last, policies(iteration_policy(skipper)));
    current = first;
    return p.parse(scan) && current == last;
}

}  // namespace

bool append_from_range(const std::uint8_t* first, const std::uint8_t* last, composite& target, std::wstring& errors,
                       const std::wstring& path)
{
    if (last - first >= 3 && first[0] == 0xEF) {
        if (first[1] != 0xBB || first[2] != 0xBF)
            throw_runtime_error(L"vask::props::append_from_range requires UTF-8 encoded file");
        first += 3;
    }
    // Messages name the file as the narrow name it would be opened with.
    const std::wstring file = widen(narrow(path));

    std::wstring text;
    if (!utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(first), static_cast<std::size_t>(last - first)),
                       text)) {
        errors = file + L"(" + std::to_wstring(first_bad_utf8_line(first, last)) + L") : error: invalid UTF-8 text\n";
        log_text(log_error(), errors);
        return false;
    }

    composite constants;
    value pi;
    pi.set_float(3.1415927f);
    constants.set(L"PI", pi);

    const wchar_t* text_first = text.data();
    const wchar_t* text_last = text_first + text.size();
    parse_context context(target, constants, file, text_first);
    const bool ok = parse_text(text_first, text_last, grammar(context), comment_skipper());

    errors = context.m_errors;
    if (!ok)
        log_text(log_error(), errors);
    return ok;
}

std::unique_ptr<composite> load_stream(const std::wstring& path)
{
    log_record(log_debug()) << "load_stream: parsing '" << path << "'\n";
    const read_stream_ptr stream = open_stream(path, false);
    if (!stream || !stream->is_open())
        return nullptr;
    auto result = std::make_unique<composite>();
    text_stream text(path, stream->data());
    const auto bytes = text.data();
    std::wstring errors;
    if (!append_from_range(bytes.data(), bytes.data() + bytes.size(), *result, errors, path)) {
        const std::wstring message = L"Error loading '" + path + L"': " + errors;
        log_text(log_debug(), message);
        throw_runtime_error(message);
    }
    return result;
}

}  // namespace vask::props
