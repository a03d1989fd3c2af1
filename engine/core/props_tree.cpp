/*
 * Implements the property tree: a tagged value that owns its text, composite or array on the heap,
 * and the composite that maps names to such values. The kind tells which payload member is live,
 * so the two change together: setters go through replace, while copies and moves go through swap.
 * On top of this sit path lookup, value counting and the conversions used by the typed reads,
 * which return false for an unsuitable kind instead of throwing.
 */
#include "engine/core/props_tree.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace vask::props {

value::value(const value& other) { *this = other; }

// Trades this value's fresh state for other's payload, so the two never own the same pointer.
value::value(value&& other) noexcept { swap(other); }

value& value::operator=(const value& other)
{
    // Build the copy first: other may live inside the payload about to be freed.
    value copy;
    switch (other.m_kind) {
    case k_string:
        copy.set_string(other.m_payload.m_string);
        break;
    case k_wstring:
        copy.set_wstring(other.m_payload.m_wstring);
        break;
    case k_composite:
        copy.set_composite(*other.m_payload.m_composite);
        break;
    case k_array:
        copy.set_array(*other.m_payload.m_array);
        break;
    // These kinds own no heap memory, so copying the payload bits shares nothing.
    default:
        copy.m_kind = other.m_kind;
        copy.m_payload = other.m_payload;
        break;
    }
    // Nothing in this value changes before the swap, so an allocation that throws above leaves it
    // as it was.
    swap(copy);
    return *this;
}

value& value::operator=(value&& other) noexcept
{
    if (this != &other) {
        // Taking the payload out first lets other be an element inside this value's own tree: it
        // is detached before the old tree goes away with taken.
        value taken(std::move(other));
        swap(taken);
    }
    return *this;
}

void value::swap(value& other) noexcept
{
    std::swap(m_kind, other.m_kind);
    std::swap(m_payload, other.m_payload);
}

namespace {

// A heap copy of a terminated text, terminator included.
template <class Char>
Char* copy_text(const Char* text)
{
    // The text must be non-null and terminated; copying stops at the first zero character.
    const std::size_t size = std::char_traits<Char>::length(text) + 1;
    Char* copy = new Char[size];
    std::char_traits<Char>::copy(copy, text, size);
    return copy;
}

}  // namespace

// Callers allocate the new payload while building the argument, before clear runs. The source may
// therefore lie inside the old payload, and a throwing allocation keeps the old value.
void value::replace(value_kind kind, payload p)
{
    clear();
    m_kind = kind;
    m_payload = p;
}

void value::set_int(std::int32_t v) { replace(k_int, {.m_int = v}); }

void value::set_float(float v) { replace(k_float, {.m_float = v}); }

void value::set_string(const char* text) { replace(k_string, {.m_string = copy_text(text)}); }

void value::set_wstring(const wchar_t* text) { replace(k_wstring, {.m_wstring = copy_text(text)}); }

void value::set_composite(const composite& c) { replace(k_composite, {.m_composite = new composite(c)}); }

void value::set_composite(composite&& c) { replace(k_composite, {.m_composite = new composite(std::move(c))}); }

void value::set_array(const array& a) { replace(k_array, {.m_array = new array(a)}); }

void value::set_array(array&& a) { replace(k_array, {.m_array = new array(std::move(a))}); }

// Deleting a composite or array destroys the values in it, so the recursion goes as deep as the
// tree. Resetting the kind afterwards makes a second clear harmless.
void value::clear()
{
    switch (m_kind) {
    case k_string:
        delete[] m_payload.m_string;
        break;
    case k_wstring:
        delete[] m_payload.m_wstring;
        break;
    case k_composite:
        delete m_payload.m_composite;
        break;
    case k_array:
        delete m_payload.m_array;
        break;
    default:
        break;
    }
    m_kind = k_none;
    m_payload.m_int = 0;
}

// A repeated name overwrites the member in place, so the last value wins and the returned iterator
// refers to the stored member in both cases.
composite::iterator composite::set(std::wstring_view name, const value& v)
{
    auto it = m_members.find(name);
    if (it != m_members.end()) {
        it->second = v;
        return it;
    }
    return m_members.emplace(std::wstring(name), v).first;
}

composite::iterator composite::set(std::wstring_view name, value&& v)
{
    auto it = m_members.find(name);
    if (it != m_members.end()) {
        it->second = std::move(v);
        return it;
    }
    return m_members.emplace(std::wstring(name), std::move(v)).first;
}

composite::iterator find_child(composite& c, std::wstring_view name) { return c.find(name); }

composite::const_iterator find_child(const composite& c, std::wstring_view name) { return c.find(name); }

// Walks one name per slash-separated segment and skips empty ones: "a/b" and "/a//b/" reach the
// same composite, and an empty path gives the root itself. A segment that is missing or is not a
// composite ends the search with null.
const composite* find_composite(const composite& root, std::wstring_view path)
{
    const composite* current = &root;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L'/', start);
        if (end == std::wstring_view::npos)
            end = path.size();
        if (end > start) {
            const auto it = current->find(path.substr(start, end - start));
            if (it == current->end() || it->second.kind() != k_composite)
                return nullptr;
            current = it->second.composite_value();
        }
        start = end + 1;
    }
    return current;
}

composite* find_composite(composite& root, std::wstring_view path)
{
    // Casting const away is sound because the caller's root was not const to begin with.
    return const_cast<composite*>(find_composite(static_cast<const composite&>(root), path));
}

// Counts members with all they contain, but not c itself, so an empty composite gives 0. With a =
// 1 and b = (2, 3), a adds 1 and b adds 3 (the array and its two elements), 4 in all. The parser
// charges this number against max_copied_values before copying a base.
std::size_t count_values(const composite& c)
{
    std::size_t n = 0;
    for (const auto& [name, member] : c)
        n += count_values(member);
    return n;
}

std::size_t count_values(const value& v)
{
    std::size_t n = 1;
    if (const composite* c = v.composite_value())
        n += count_values(*c);
    else if (const array* a = v.array_value())
        for (const value& e : *a)
            n += count_values(e);
    return n;
}

namespace {

// Drops the fraction: 3.9 gives 3 and -3.9 gives -3. Casting a float outside the int range is
// undefined, so those give the smallest int. The upper bound is exclusive because 2147483647 has
// no exact float.
int truncate_to_int(float f)
{
    // The range test is written so that NaN fails it too.
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

}  // namespace

bool value_to_int(const value& v, int& out)
{
    switch (v.kind()) {
    case k_int:
        out = v.int_value();
        return true;
    case k_float:
        out = truncate_to_int(v.float_value());
        return true;
    default:
        return false;
    }
}

bool value_to_float(const value& v, float& out)
{
    switch (v.kind()) {
    case k_float:
        out = v.float_value();
        return true;
    case k_int:
        // Integers beyond 24 bits may be rounded: 16777217 becomes 16777216.
        out = static_cast<float>(v.int_value());
        return true;
    default:
        return false;
    }
}

// Only wide strings are accepted; numbers and narrow strings are not converted, and out then stays
// unchanged.
bool value_to_wstring(const value& v, std::wstring& out)
{
    if (v.kind() != k_wstring)
        return false;
    out = v.wstring_value();
    return true;
}

namespace {

// Fills the outputs in order and stops at the first missing or unsuitable element, so earlier
// outputs stay written on failure: (1, "x") read as two floats sets the first and returns false.
// Elements past n are ignored.
template <class T, class Convert>
bool get_n(T* const* outs, std::size_t n, value_iterator first, value_iterator last, Convert convert)
{
    for (std::size_t i = 0; i < n; ++i, ++first) {
        if (first == last || !convert(*first, *outs[i]))
            return false;
    }
    return true;
}

bool to_float(const value& v, float& out) { return value_to_float(v, out); }
bool to_int(const value& v, int& out) { return value_to_int(v, out); }

}  // namespace

bool get_vec2(float& x, float& y, value_iterator first, value_iterator last)
{
    float* const outs[] = {&x, &y};
    return get_n(outs, 2, first, last, to_float);
}

bool get_vec3(float& x, float& y, float& z, value_iterator first, value_iterator last)
{
    float* const outs[] = {&x, &y, &z};
    return get_n(outs, 3, first, last, to_float);
}

bool get_vec4(float& x, float& y, float& z, float& w, value_iterator first, value_iterator last)
{
    float* const outs[] = {&x, &y, &z, &w};
    return get_n(outs, 4, first, last, to_float);
}

bool get_int2(int& x, int& y, value_iterator first, value_iterator last)
{
    int* const outs[] = {&x, &y};
    return get_n(outs, 2, first, last, to_int);
}

bool value_to_vec4(const value& v, std::array<float, 4>& out)
{
    const array* a = v.array_value();
    return a && get_vec4(out[0], out[1], out[2], out[3], a->begin(), a->end());
}

// Accepts a packed integer or an array of four numbers. The integer holds alpha in its top byte,
// then red, green and blue, and out receives red, green, blue, alpha: 0x80FF4000 gives about (1,
// 0.251, 0, 0.502). With only six hex digits, as in 0xFF4000, alpha is 0.
bool value_to_color(const value& v, std::array<float, 4>& out)
{
    if (v.kind() == k_int) {
        constexpr float scale = 1.0f / 255.0f;
        // Hex text with the top bit set is stored as a negative int; the unsigned cast recovers
        // its bits before shifting.
        const auto packed = static_cast<std::uint32_t>(v.int_value());
        out[0] = static_cast<float>((packed >> 16) & 0xFF) * scale;
        out[1] = static_cast<float>((packed >> 8) & 0xFF) * scale;
        out[2] = static_cast<float>(packed & 0xFF) * scale;
        out[3] = static_cast<float>((packed >> 24) & 0xFF) * scale;
        return true;
    }
    // Array components are taken as they are, without the division by 255.
    return value_to_vec4(v, out);
}

}  // namespace vask::props
