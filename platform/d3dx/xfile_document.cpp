/*
 * Parses the text form of a .x file into a tree of objects and gives typed access to their values.
 * parse_document checks the 16-byte header, lets the parser build the tree by recursive descent,
 * and then indexes the named objects so that document::resolve can follow references. Values keep
 * their text until a value_reader converts them, one after another, so number errors show up when
 * an object is read and not while it is parsed. Failures go to the debug output and come back as
 * an error code.
 */
#include "platform/d3dx/detail/xfile_document.h"

#include <charconv>
#include <cmath>

#include "platform/d3dx/detail/xfile_tokenizer.h"
#include "platform/win32/debug_output.h"

namespace d3dx::xfile {

namespace {

constexpr std::size_t k_header_size = 16;

// Tokens are taken one at a time and cannot be put back. That is why parse_object receives its
// type token, and parse_reference starts after its brace: the caller had to read them to choose
// the path.
class parser {
public:
    explicit parser(std::string_view body) : m_tokens(body) {}

    hresult parse(std::vector<object>& out)
    {
        for (token t = next(); t.m_kind != token_kind::k_end; t = next()) {
            if (t.m_kind != token_kind::k_name)
                return fail(t, "an object or template expected");
            if (t.m_text == "template") {
                if (const hresult hr = skip_template(); d3d9::failed(hr))
                    return hr;
                continue;
            }
            object o;
            // Top-level objects have depth 1, and each nested object adds one.
            if (const hresult hr = parse_object(t, o, 1); d3d9::failed(hr))
                return hr;
            out.push_back(std::move(o));
        }
        return d3d9::k_ok;
    }

private:
    token next() { return m_tokens.next(); }

    hresult fail(const token& at, const char* what)
    {
        report("parse error at line " + std::to_string(at.m_line) + ": " + what);
        return k_err_parse_error;
    }

    // template Name { <GUID> members [restrictions] }: nothing of it is kept.
    hresult skip_template()
    {
        const token name = next();
        if (name.m_kind != token_kind::k_name)
            return fail(name, "a template name expected");
        const token open = next();
        if (open.m_kind != token_kind::k_open_brace)
            return fail(open, "'{' expected after the template name");
        // The opening brace is already counted. Nested braces are counted without recursion, so
        // the depth limit for objects does not apply here.
        std::size_t depth = 1;
        while (depth > 0) {
            const token t = next();
            // Restrictions such as [...] are no tokens of data; only the end stops the skip.
            if (t.m_kind == token_kind::k_end)
                return fail(t, "the template is not closed");
            if (t.m_kind == token_kind::k_open_brace)
                ++depth;
            else if (t.m_kind == token_kind::k_close_brace)
                --depth;
        }
        return d3d9::k_ok;
    }

    // Type [Name] { [<GUID>] values, objects and references }; type is read already.
    hresult parse_object(const token& type, object& out, std::size_t depth)
    {
        // Both this function and index_names recurse once per level, so this limit also bounds
        // their use of the stack.
        if (depth > k_max_depth)
            return fail(type, "objects nested too deeply");
        out.m_type = type.m_text;
        out.m_line = type.m_line;
        token t = next();
        if (t.m_kind == token_kind::k_name) {
            out.m_name = t.m_text;
            t = next();
        }
        if (t.m_kind != token_kind::k_open_brace)
            return fail(t, "'{' expected after the object's type and name");
        t = next();
        if (t.m_kind == token_kind::k_guid)
            t = next();
        // A nested object or reference consumes its own closing brace, so the next token belongs
        // to this object again. Values and children go to separate lists, and their order relative
        // to each other is not kept.
        for (;; t = next()) {
            switch (t.m_kind) {
            case token_kind::k_close_brace:
                return d3d9::k_ok;
            case token_kind::k_integer:
                out.m_values.push_back({value::kind::k_integer, t.m_text});
                break;
            case token_kind::k_float:
                out.m_values.push_back({value::kind::k_float, t.m_text});
                break;
            case token_kind::k_string:
                out.m_values.push_back({value::kind::k_string, t.m_text});
                break;
            case token_kind::k_name: {
                object child;
                if (const hresult hr = parse_object(t, child, depth + 1); d3d9::failed(hr))
                    return hr;
                out.m_children.push_back(std::move(child));
                break;
            }
            case token_kind::k_open_brace: {
                // Only the name and line of a reference are filled in. Its type stays empty, so
                // tests for a given type name pass over it.
                object reference;
                reference.m_line = t.m_line;
                if (const hresult hr = parse_reference(reference); d3d9::failed(hr))
                    return hr;
                out.m_children.push_back(std::move(reference));
                break;
            }
            case token_kind::k_end:
                return fail(t, "the file ends inside an object");
            default:
                return fail(t, "a value, an object or a reference expected");
            }
        }
    }

    // { Name [<GUID>] } or { <GUID> }; the brace is read already.
    hresult parse_reference(object& out)
    {
        token t = next();
        if (t.m_kind == token_kind::k_name) {
            out.m_name = t.m_text;
            t = next();
        }
        if (t.m_kind == token_kind::k_guid)
            t = next();
        // Lookup goes by name alone, so a reference holding just a GUID is refused.
        if (t.m_kind != token_kind::k_close_brace || out.m_name.empty())
            return fail(t, "a reference is { Name }");
        return d3d9::k_ok;
    }

    tokenizer m_tokens;
};

// Stores the addresses of the objects, so it must run on the tree in its final place, and the
// object lists must not grow afterwards. emplace keeps the first entry for a repeated name, in the
// order of the walk: a parent before its children, and those before the parent's next sibling.
void index_names(const std::vector<object>& objects, std::unordered_map<std::string_view, const object*>& named)
{
    for (const object& o : objects) {
        if (o.is_reference())
            continue;
        if (!o.m_name.empty())
            named.emplace(o.m_name, &o);
        index_names(o.m_children, named);
    }
}

}  // namespace

// Returns null if no object has the name. The result points into this document and lasts no longer
// than its objects.
const object* document::resolve(const object& reference) const
{
    const auto found = m_named.find(reference.m_name);
    return found == m_named.end() ? nullptr : found->second;
}

hresult value_reader::fail(hresult hr, const char* what)
{
    report(std::string(m_object.m_type) + " at line " + std::to_string(m_object.m_line) + ": " + what);
    return hr;
}

hresult value_reader::read_float(float& out)
{
    if (remaining() == 0)
        return fail(k_err_bad_value, "a number is missing");
    const value& v = m_object.m_values[m_next];
    // Integer tokens are accepted too, so 1 reads as 1.0.
    if (v.m_kind == value::kind::k_string)
        return fail(k_err_bad_value, "a number expected, not a string");
    std::string_view text = v.m_text;
    // from_chars takes no leading plus sign, so it is removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    float parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole token must be used up, and infinity and NaN, which from_chars can produce, are
    // refused. On failure neither out nor the position changes.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return fail(k_err_bad_value, "a number out of range");
    out = parsed;
    ++m_next;
    return d3d9::k_ok;
}

hresult value_reader::read_dword(std::uint32_t& out)
{
    if (remaining() == 0)
        return fail(k_err_bad_value, "an integer is missing");
    const value& v = m_object.m_values[m_next];
    if (v.m_kind != value::kind::k_integer)
        return fail(k_err_bad_value, "an integer expected");
    std::string_view text = v.m_text;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::uint32_t parsed = 0;
    // For an unsigned type from_chars accepts no minus sign, so -1 fails just as 4294967296 does.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size())
        return fail(k_err_bad_value, "an integer out of range");
    out = parsed;
    ++m_next;
    return d3d9::k_ok;
}

hresult value_reader::read_string(std::string_view& out)
{
    if (remaining() == 0 || m_object.m_values[m_next].m_kind != value::kind::k_string)
        return fail(k_err_bad_value, "a string expected");
    out = m_object.m_values[m_next++].m_text;
    return d3d9::k_ok;
}

hresult value_reader::read_count(std::size_t values_per_item, std::uint32_t& out)
{
    std::uint32_t count = 0;
    if (const hresult hr = read_dword(count); d3d9::failed(hr))
        return hr;
    // Dividing avoids the overflow that count * values_per_item could have. With 10 values left
    // and 3 per item, 10 / 3 = 3, so a count of 4 is refused. Callers rely on this before they
    // size arrays from the count. With 0 values per item nothing is checked.
    if (values_per_item > 0 && count > remaining() / values_per_item)
        return fail(k_err_bad_array_size, "an array larger than the values that follow");
    out = count;
    return d3d9::k_ok;
}

void report(const std::string& text)
{
    const std::string line = "D3DX: " + text + "\n";
    win32::output_debug_string(line.c_str());
}

hresult parse_document(std::string_view text, document& out)
{
    out = {};
    // The header is four fields of four characters: the magic, the version, the format and the
    // float size, as in "xof 0303txt 0032". The size test comes first so that each substr below
    // stays within the text.
    if (text.size() < k_header_size || text.substr(0, 4) != "xof ") {
        report("not a .x file");
        return k_err_bad_file_type;
    }
    const std::string_view version = text.substr(4, 4);
    const std::string_view format = text.substr(8, 4);
    const std::string_view float_size = text.substr(12, 4);
    if (format != "txt ") {
        report("only text .x files are read; this one is \"" + std::string(format) + "\"");
        return k_err_bad_file_type;
    }
    if (version != "0302" && version != "0303") {
        report("unsupported .x version " + std::string(version));
        return k_err_bad_file_version;
    }
    // Either size is accepted and has no further effect, since numbers in text are always parsed
    // to float.
    if (float_size != "0032" && float_size != "0064") {
        report("unsupported .x float size " + std::string(float_size));
        return k_err_bad_file_float_size;
    }
    // The tree is built in a local list, so a parse error leaves out empty instead of half filled.
    std::vector<object> objects;
    if (const hresult hr = parser(text.substr(k_header_size)).parse(objects); d3d9::failed(hr))
        return hr;
    out.m_objects = std::move(objects);
    // Runs after the move, so that the index points at the objects the document owns.
    index_names(out.m_objects, out.m_named);
    return d3d9::k_ok;
}

}  // namespace d3dx::xfile
