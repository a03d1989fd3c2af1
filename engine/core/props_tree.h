#pragma once

// The in-memory form of a property file: tagged values whose inner nodes are
// composites (named members, ordered by name) and arrays (ordered elements).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vask::props {

class composite;
class array;

enum value_kind : std::int32_t {
    k_none = 0,
    k_int = 1,
    k_float = 2,
    k_string = 3,
    k_wstring = 4,
    k_composite = 5,
    k_array = 6,
};

// One value. It owns its payload: copies are deep, and overwriting or destroying
// a value frees the old payload. Every assignment builds the new payload before it
// frees the old one, so a value may be assigned from a part of its own sub-tree.
class value {
public:
    value() = default;
    value(const value& other);
    value(value&& other) noexcept;
    value& operator=(const value& other);
    value& operator=(value&& other) noexcept;
    ~value() { clear(); }

    value_kind kind() const { return m_kind; }

    void set_int(std::int32_t v);
    void set_float(float v);
    void set_string(const char* text);
    void set_wstring(const wchar_t* text);
    void set_wstring(const std::wstring& text) { set_wstring(text.c_str()); }
    void set_composite(const composite& c);
    void set_composite(composite&& c);
    void set_array(const array& a);
    void set_array(array&& a);
    void clear();

    // The payload for its own kind; 0 or null for any other kind.
    std::int32_t int_value() const { return m_kind == k_int ? m_payload.m_int : 0; }
    float float_value() const { return m_kind == k_float ? m_payload.m_float : 0.0f; }
    const char* string_value() const { return m_kind == k_string ? m_payload.m_string : nullptr; }
    const wchar_t* wstring_value() const { return m_kind == k_wstring ? m_payload.m_wstring : nullptr; }
    const composite* composite_value() const { return m_kind == k_composite ? m_payload.m_composite : nullptr; }
    composite* composite_value() { return m_kind == k_composite ? m_payload.m_composite : nullptr; }
    const array* array_value() const { return m_kind == k_array ? m_payload.m_array : nullptr; }
    array* array_value() { return m_kind == k_array ? m_payload.m_array : nullptr; }

    void swap(value& other) noexcept;

private:
    union payload {
        std::int32_t m_int;
        float m_float;
        char* m_string;
        wchar_t* m_wstring;
        composite* m_composite;
        array* m_array;
    };

    // Frees the old payload and takes the new one, which the caller builds first.
    void replace(value_kind kind, payload p);

    value_kind m_kind = k_none;
    payload m_payload{0};
};

// Named members ordered by plain comparison of their UTF-16 units.
class composite {
public:
    using map_type = std::map<std::wstring, value, std::less<>>;
    using iterator = map_type::iterator;
    using const_iterator = map_type::const_iterator;

    // Inserts a copy of v under name, or assigns it over the member of that name.
    iterator set(std::wstring_view name, const value& v);
    iterator set(std::wstring_view name, value&& v);

    iterator find(std::wstring_view name) { return m_members.find(name); }
    const_iterator find(std::wstring_view name) const { return m_members.find(name); }
    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }
    std::size_t size() const { return m_members.size(); }
    bool empty() const { return m_members.empty(); }

private:
    map_type m_members;
};

class array {
public:
    using iterator = std::vector<value>::iterator;
    using const_iterator = std::vector<value>::const_iterator;

    void push_back(const value& v) { m_elements.push_back(v); }
    void push_back(value&& v) { m_elements.push_back(std::move(v)); }
    value& operator[](std::size_t i) { return m_elements[i]; }
    const value& operator[](std::size_t i) const { return m_elements[i]; }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    std::size_t size() const { return m_elements.size(); }
    bool empty() const { return m_elements.empty(); }

private:
    std::vector<value> m_elements;
};

using value_iterator = array::const_iterator;

// The member of that name, or end() when there is none.
composite::iterator find_child(composite& c, std::wstring_view name);
composite::const_iterator find_child(const composite& c, std::wstring_view name);

// Walks a path of composite members split at "/" (empty pieces skipped) from root.
// Null when a piece names no member or a member that is no composite; a path
// without pieces gives root itself.
composite* find_composite(composite& root, std::wstring_view path);
const composite* find_composite(const composite& root, std::wstring_view path);

// Number of values in a sub-tree: the members or elements, their own sub-trees
// included, and the value itself.
std::size_t count_values(const value& v);
std::size_t count_values(const composite& c);

// Conversions: true on success; on false the outputs are left as described.
// Floats become integers by truncation toward zero; a float outside the 32-bit
// range (or NaN) gives the lowest integer, as the processor's conversion does.
bool value_to_int(const value& v, int& out);
bool value_to_float(const value& v, float& out);
bool value_to_wstring(const value& v, std::wstring& out);

// The first N values of [first, last) in order; false as soon as the range ends
// early or a value is no number, with the outputs written so far kept.
bool get_vec2(float& x, float& y, value_iterator first, value_iterator last);
bool get_vec3(float& x, float& y, float& z, value_iterator first, value_iterator last);
bool get_vec4(float& x, float& y, float& z, float& w, value_iterator first, value_iterator last);
bool get_int2(int& x, int& y, value_iterator first, value_iterator last);

bool value_to_vec4(const value& v, std::array<float, 4>& out);
// A packed integer 0xAARRGGBB or an array of four numbers, as red, green, blue, alpha.
bool value_to_color(const value& v, std::array<float, 4>& out);

}  // namespace vask::props
