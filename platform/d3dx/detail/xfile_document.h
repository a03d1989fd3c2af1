#pragma once

#ifndef QUILLENT_PLATFORM_DETAIL
#error "a header of the platform layer's own: engine and game code include the service's public headers"
#endif

// A text ".x" file read into a tree of data objects, without knowing their
// templates: each object keeps its type, its optional name, its values (numbers and
// strings, in file order; separators dropped) and its nested objects and `{ Name }`
// references in file order. Template declarations are passed over. The readers of
// the single templates (xfile_mesh.h) give the values their meaning.
//
// Binary and compressed files are refused with D3DXFERR_BADFILETYPE and a line on
// the debug output; so is every error, with its line number.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/types.h"

namespace d3dx::xfile {

using d3d9::hresult;

// The D3DXFERR codes the reader gives.
constexpr hresult k_err_bad_value = static_cast<hresult>(0x88760385u);
constexpr hresult k_err_bad_file_type = static_cast<hresult>(0x8876038Cu);
constexpr hresult k_err_bad_file_version = static_cast<hresult>(0x8876038Du);
constexpr hresult k_err_bad_file_float_size = static_cast<hresult>(0x8876038Eu);
constexpr hresult k_err_bad_file = static_cast<hresult>(0x8876038Fu);
constexpr hresult k_err_parse_error = static_cast<hresult>(0x88760390u);
constexpr hresult k_err_bad_array_size = static_cast<hresult>(0x88760391u);
constexpr hresult k_err_bad_data_reference = static_cast<hresult>(0x88760392u);

// Objects nest at most this deep (a file's top level is depth 1).
constexpr std::size_t k_max_depth = 32;

struct value {
    enum class kind { k_integer, k_float, k_string };
    kind m_kind = kind::k_integer;
    // The number as written, or the string without its quotes.
    std::string_view m_text;
};

struct object {
    // Empty for a `{ Name }` reference, whose m_name is the name referred to.
    std::string_view m_type;
    std::string_view m_name;
    std::size_t m_line = 0;
    std::vector<value> m_values;
    std::vector<object> m_children;

    bool is_reference() const { return m_type.empty(); }
};

// The objects keep views into the text handed to parse_document, which must stay alive.
struct document {
    std::vector<object> m_objects;
    // Every named object, the first of each name in file order.
    std::unordered_map<std::string_view, const object*> m_named;

    // The object a reference names; null when the file has none of that name.
    const object* resolve(const object& reference) const;
};

// Reads the header ("xof 0302txt 0032" or "0303", float size 0032 or 0064) and the
// objects. On failure out is left empty and a D3DXFERR code returned.
hresult parse_document(std::string_view text, document& out);

// Reads an object's values in order, as its template lays them out. Every failure
// is reported with the object's type and line.
class value_reader {
public:
    explicit value_reader(const object& o) : m_object(o) {}

    std::size_t remaining() const { return m_object.m_values.size() - m_next; }

    // A finite number, written as an integer or a float.
    hresult read_float(float& out);
    // An integer from 0 to 0xFFFFFFFF.
    hresult read_dword(std::uint32_t& out);
    hresult read_string(std::string_view& out);
    // An array size, which fails with D3DXFERR_BADARRAYSIZE when fewer than
    // count x values_per_item values are left: a count can never ask for more than
    // the file holds.
    hresult read_count(std::size_t values_per_item, std::uint32_t& out);

private:
    hresult fail(hresult hr, const char* what);

    const object& m_object;
    std::size_t m_next = 0;
};

// Writes "D3DX: " + text + line end to the debug output; the readers report through it.
void report(const std::string& text);

}  // namespace d3dx::xfile
