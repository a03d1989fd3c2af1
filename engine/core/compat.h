#pragma once

// Runtime services whose results differ between C libraries, kept here in one
// behaviour so that texts, random sequences and formatted strings come out the same
// on every platform: UTF-8 <-> UTF-16-unit conversion, the program-wide rand()
// generator and a printf-style formatter that follows the Windows rules (the
// language file's format strings are written for those).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vask {

// UTF-8 to UTF-16 code units, one unit per wchar_t. Code points above U+FFFF become
// surrogate pairs. Returns false (and an empty out) when the input is not valid UTF-8.
bool utf8_to_utf16(std::string_view utf8, std::wstring& out);
// UTF-16 units to UTF-8; a lone surrogate, or a value above one unit, is written as
// U+FFFD.
std::string utf16_to_utf8(std::wstring_view utf16);

// The runtime's rand(): 0..32767, the classic sequence, never seeded by the program.
// One generator serves the whole process (main thread only).
constexpr int crt_rand_max = 32767;
int crt_rand();
// Puts the generator back to its first state (tests only).
void crt_rand_reset(std::uint32_t state = 1);

// One argument of the formatter, tagged with its kind so that every conversion is
// checked against what was really passed.
struct format_arg {
    enum kind { k_int, k_uint, k_double, k_narrow, k_wide, k_pointer };
    kind m_kind;
    union {
        long long m_int;
        unsigned long long m_uint;
        double m_double;
        const char* m_narrow;
        const wchar_t* m_wide;
        const void* m_pointer;
    };

    format_arg(int v) : m_kind(k_int), m_int(v) {}
    format_arg(long v) : m_kind(k_int), m_int(v) {}
    format_arg(long long v) : m_kind(k_int), m_int(v) {}
    format_arg(unsigned v) : m_kind(k_uint), m_uint(v) {}
    format_arg(unsigned long v) : m_kind(k_uint), m_uint(v) {}
    format_arg(unsigned long long v) : m_kind(k_uint), m_uint(v) {}
    format_arg(double v) : m_kind(k_double), m_double(v) {}
    format_arg(const char* v) : m_kind(k_narrow), m_narrow(v) {}
    format_arg(const std::string& v) : m_kind(k_narrow), m_narrow(v.c_str()) {}
    format_arg(const wchar_t* v) : m_kind(k_wide), m_wide(v) {}
    format_arg(const std::wstring& v) : m_kind(k_wide), m_wide(v.c_str()) {}
    format_arg(const void* v) : m_kind(k_pointer), m_pointer(v) {}
};

// Windows printf rules: in a wide format %s takes a wide string and %S a narrow one;
// in a narrow format %s takes a narrow string and %S a wide one. A conversion that
// does not match its argument, or has none, is written as a visible placeholder
// instead; %n is never performed.
std::wstring format_wide(std::wstring_view format, std::span<const format_arg> args);
std::string format_narrow(std::string_view format, std::span<const format_arg> args);

template <class... Args>
std::wstring wformat(std::wstring_view fmt, const Args&... args)
{
    const format_arg list[] = {format_arg(args)..., format_arg(0)};
    return format_wide(fmt, std::span<const format_arg>(list, sizeof...(Args)));
}

template <class... Args>
std::string format(std::string_view fmt, const Args&... args)
{
    const format_arg list[] = {format_arg(args)..., format_arg(0)};
    return format_narrow(fmt, std::span<const format_arg>(list, sizeof...(Args)));
}

}  // namespace vask
