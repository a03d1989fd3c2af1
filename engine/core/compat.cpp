#include "engine/core/compat.h"

#include "platform/win32/text_encoding.h"

#include <cstdio>
#include <string>

namespace vask {

bool utf8_to_utf16(std::string_view utf8, std::wstring& out)
{
    return win32::multi_byte_to_wide_char_strict(utf8, out);
}

std::string utf16_to_utf8(std::wstring_view utf16) { return win32::wide_char_to_multi_byte(utf16); }

namespace {
std::uint32_t g_rand_state = 1;
}  // namespace

int crt_rand()
{
    g_rand_state = g_rand_state * 214013u + 2531011u;
    return static_cast<int>((g_rand_state >> 16) & 0x7FFFu);
}

void crt_rand_reset(std::uint32_t state) { g_rand_state = state; }

namespace {

// The formatter follows the 64-bit Windows runtime: flags - + space # 0, width and
// precision (digits or '*'), sizes hh h l ll L w I I32 I64 z t j, conversions
// d i u o x X c C s S f F e E g G a A p and %%. Numbers are written by the C library
// in the "C" locale from a directive rebuilt out of the parsed parts; no prefix and 'l'
// cut integers to 32 bits. Text takes the '0' flag as zero padding, as Windows does.
// A wide string meets narrow output narrowed per unit and a narrow string meets wide
// output widened per byte, like the program's own conversions.

// The text written in place of a conversion that cannot be performed: a malformed directive, a
// missing argument, an argument of the wrong kind, and %n, which is never performed.
constexpr char k_placeholder[] = "<?>";
// Widths and precisions above this come only from a broken format; they would make
// the text enormous.
constexpr long long k_format_limit = 4096;

enum class size_prefix { k_none, k_hh, k_h, k_l, k_ll, k_big_l, k_w, k_i, k_i32, k_i64, k_z, k_t, k_j };

struct directive {
    bool m_left = false;
    bool m_plus = false;
    bool m_space = false;
    bool m_alternate = false;
    bool m_zero = false;
    long long m_width = 0;
    long long m_precision = -1;  // -1: none given
    size_prefix m_size = size_prefix::k_none;
};

template <class Char>
class formatter {
public:
    formatter(std::basic_string_view<Char> format, std::span<const format_arg> args) : m_format(format), m_args(args) {}

    std::basic_string<Char> run()
    {
        std::size_t i = 0;
        while (i < m_format.size()) {
            const Char c = m_format[i];
            if (c != Char('%')) {
                m_out.push_back(c);
                ++i;
                continue;
            }
            i = conversion(i + 1);
        }
        return std::move(m_out);
    }

private:
    static constexpr bool k_wide_output = sizeof(Char) != 1;

    bool at(std::size_t i, char c) const { return i < m_format.size() && m_format[i] == Char(c); }

    const format_arg* next_arg() { return m_next < m_args.size() ? &m_args[m_next++] : nullptr; }

    static bool is_integer(const format_arg* a)
    {
        return a != nullptr && (a->m_kind == format_arg::k_int || a->m_kind == format_arg::k_uint);
    }

    void placeholder()
    {
        for (const char* p = k_placeholder; *p != '\0'; ++p)
            m_out.push_back(Char(*p));
    }

    // Digits of a width or precision; a value past the limit marks the directive bad.
    std::size_t digits(std::size_t i, long long& value, bool& ok) const
    {
        value = 0;
        while (i < m_format.size() && m_format[i] >= Char('0') && m_format[i] <= Char('9')) {
            if (value <= k_format_limit)
                value = value * 10 + static_cast<long long>(m_format[i] - Char('0'));
            ++i;
        }
        if (value > k_format_limit)
            ok = false;
        return i;
    }

    // A '*' takes an int argument.
    long long star(bool& ok)
    {
        const format_arg* a = next_arg();
        if (!is_integer(a)) {
            ok = false;
            return 0;
        }
        return a->m_kind == format_arg::k_int ? static_cast<int>(a->m_int) : static_cast<int>(a->m_uint);
    }

    std::size_t parse_size(std::size_t i, size_prefix& size) const
    {
        if (at(i, 'h'))
            return at(i + 1, 'h') ? (size = size_prefix::k_hh, i + 2) : (size = size_prefix::k_h, i + 1);
        if (at(i, 'l'))
            return at(i + 1, 'l') ? (size = size_prefix::k_ll, i + 2) : (size = size_prefix::k_l, i + 1);
        if (at(i, 'I')) {
            if (at(i + 1, '6') && at(i + 2, '4'))
                return size = size_prefix::k_i64, i + 3;
            if (at(i + 1, '3') && at(i + 2, '2'))
                return size = size_prefix::k_i32, i + 3;
            return size = size_prefix::k_i, i + 1;
        }
        if (at(i, 'L'))
            return size = size_prefix::k_big_l, i + 1;
        if (at(i, 'w'))
            return size = size_prefix::k_w, i + 1;
        if (at(i, 'z'))
            return size = size_prefix::k_z, i + 1;
        if (at(i, 't'))
            return size = size_prefix::k_t, i + 1;
        if (at(i, 'j'))
            return size = size_prefix::k_j, i + 1;
        return i;
    }

    // Parses one conversion after its '%' and writes it; returns the index after it.
    std::size_t conversion(std::size_t i)
    {
        if (at(i, '%')) {
            m_out.push_back(Char('%'));
            return i + 1;
        }
        directive d;
        bool ok = true;
        for (;; ++i) {
            if (at(i, '-'))
                d.m_left = true;
            else if (at(i, '+'))
                d.m_plus = true;
            else if (at(i, ' '))
                d.m_space = true;
            else if (at(i, '#'))
                d.m_alternate = true;
            else if (at(i, '0'))
                d.m_zero = true;
            else
                break;
        }
        if (at(i, '*')) {
            ++i;
            const long long w = star(ok);
            if (w < 0) {
                d.m_left = true;
                d.m_width = -w;
            } else {
                d.m_width = w;
            }
        } else {
            i = digits(i, d.m_width, ok);
        }
        if (d.m_width > k_format_limit)
            ok = false;
        if (at(i, '.')) {
            ++i;
            if (at(i, '*')) {
                ++i;
                const long long p = star(ok);
                d.m_precision = p < 0 ? -1 : p;
            } else {
                i = digits(i, d.m_precision, ok);
            }
            if (d.m_precision > k_format_limit)
                ok = false;
        }
        i = parse_size(i, d.m_size);
        if (i >= m_format.size()) {
            placeholder();
            return i;
        }
        const std::uint32_t unit = static_cast<std::uint32_t>(m_format[i]);
        const char type = unit < 0x80 ? static_cast<char>(unit) : '\0';
        ++i;
        switch (type) {
        case '%':
            m_out.push_back(Char('%'));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            integer(d, type, next_arg(), ok);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            floating(d, type, next_arg(), ok);
            break;
        case 'c':
        case 'C':
            character(d, wide_target(d, type == 'C'), next_arg(), ok);
            break;
        case 's':
        case 'S':
            string(d, wide_target(d, type == 'S'), next_arg(), ok);
            break;
        case 'p':
            pointer(d, next_arg(), ok);
            break;
        case 'n':
            // Never write through an argument: the conversion only uses its slot up.
            next_arg();
            placeholder();
            break;
        default:
            placeholder();
            break;
        }
        return i;
    }

    // Whether %c / %s take the wide form: 'h' forces narrow, 'l' and 'w' wide;
    // otherwise the lower-case letter takes the format's own width and the upper-case
    // letter the other one.
    static bool wide_target(const directive& d, bool upper)
    {
        if (d.m_size == size_prefix::k_h)
            return false;
        if (d.m_size == size_prefix::k_l || d.m_size == size_prefix::k_w)
            return true;
        return upper ? !k_wide_output : k_wide_output;
    }

    // Padding as the Windows runtime does it: '0' pads with zeros also for text.
    void pad_and_write(const std::basic_string<Char>& text, const directive& d)
    {
        const std::size_t width = static_cast<std::size_t>(d.m_width);
        const std::size_t fill = text.size() < width ? width - text.size() : 0;
        if (!d.m_left)
            m_out.append(fill, Char(d.m_zero ? '0' : ' '));
        m_out.append(text);
        if (d.m_left)
            m_out.append(fill, Char(' '));
    }

    // Numbers go through the C library with a directive rebuilt from the checked parts.
    template <class Value>
    void write_number(const directive& d, const char* length, char type, Value value)
    {
        std::string c_format = "%";
        if (d.m_left)
            c_format += '-';
        if (d.m_plus)
            c_format += '+';
        if (d.m_space)
            c_format += ' ';
        if (d.m_alternate)
            c_format += '#';
        if (d.m_zero)
            c_format += '0';
        if (d.m_width > 0)
            c_format += std::to_string(d.m_width);
        if (d.m_precision >= 0)
            c_format += '.' + std::to_string(d.m_precision);
        c_format += length;
        c_format += type;
        const int n = std::snprintf(nullptr, 0, c_format.c_str(), value);
        if (n < 0) {
            placeholder();
            return;
        }
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(text.data(), text.size(), c_format.c_str(), value);
        text.resize(static_cast<std::size_t>(n));
        for (char ch : text)
            m_out.push_back(Char(static_cast<unsigned char>(ch)));
    }

    // The argument's bits cut to the size the prefix names (no prefix and 'l' are 32
    // bits, as long is on Windows).
    static int integer_bits(size_prefix size)
    {
        switch (size) {
        case size_prefix::k_hh: return 8;
        case size_prefix::k_h: return 16;
        case size_prefix::k_ll:
        case size_prefix::k_i64:
        case size_prefix::k_i:
        case size_prefix::k_z:
        case size_prefix::k_t:
        case size_prefix::k_j: return 64;
        default: return 32;
        }
    }

    void integer(const directive& d, char type, const format_arg* a, bool ok)
    {
        if (!ok || !is_integer(a)) {
            placeholder();
            return;
        }
        const std::uint64_t bits = a->m_kind == format_arg::k_int ? static_cast<std::uint64_t>(a->m_int) : a->m_uint;
        const int width = integer_bits(d.m_size);
        if (type == 'd' || type == 'i') {
            long long value = 0;
            switch (width) {
            case 8: value = static_cast<std::int8_t>(bits); break;
            case 16: value = static_cast<std::int16_t>(bits); break;
            case 32: value = static_cast<std::int32_t>(bits); break;
            default: value = static_cast<std::int64_t>(bits); break;
            }
            write_number(d, "ll", type, value);
        } else {
            const unsigned long long value = width == 64 ? bits : bits & ((std::uint64_t(1) << width) - 1);
            write_number(d, "ll", type, value);
        }
    }

    void floating(const directive& d, char type, const format_arg* a, bool ok)
    {
        if (!ok || a == nullptr || a->m_kind != format_arg::k_double) {
            placeholder();
            return;
        }
        write_number(d, "", type, a->m_double);
    }

    void character(const directive& d, bool wide, const format_arg* a, bool ok)
    {
        if (!ok || !is_integer(a)) {
            placeholder();
            return;
        }
        const std::uint64_t bits = a->m_kind == format_arg::k_int ? static_cast<std::uint64_t>(a->m_int) : a->m_uint;
        // A wide character keeps its unit in wide output; everything else is one byte,
        // widened or narrowed per unit as the program's own conversions do.
        const unsigned unit = static_cast<unsigned>(bits & (wide && k_wide_output ? 0xFFFFu : 0xFFu));
        pad_and_write(std::basic_string<Char>(1, static_cast<Char>(unit)), d);
    }

    template <class Source>
    std::basic_string<Char> convert_units(const Source* text, long long precision)
    {
        std::basic_string<Char> out;
        for (long long n = 0; (precision < 0 || n < precision) && text[n] != Source(0); ++n) {
            const unsigned unit = static_cast<unsigned>(text[n]) & (sizeof(Source) == 1 ? 0xFFu : 0xFFFFu);
            out.push_back(static_cast<Char>(sizeof(Char) == 1 ? (unit & 0xFFu) : unit));
        }
        return out;
    }

    void string(const directive& d, bool wide, const format_arg* a, bool ok)
    {
        const format_arg::kind wanted = wide ? format_arg::k_wide : format_arg::k_narrow;
        if (!ok || a == nullptr || a->m_kind != wanted) {
            placeholder();
            return;
        }
        std::basic_string<Char> text;
        if (wide ? a->m_wide == nullptr : a->m_narrow == nullptr)
            text = convert_units("(null)", d.m_precision);
        else if (wide)
            text = convert_units(a->m_wide, d.m_precision);
        else
            text = convert_units(a->m_narrow, d.m_precision);
        pad_and_write(text, d);
    }

    // Sixteen upper-case hexadecimal digits, as the 64-bit Windows runtime writes it.
    void pointer(const directive& d, const format_arg* a, bool ok)
    {
        if (!ok || a == nullptr
            || (a->m_kind != format_arg::k_pointer && a->m_kind != format_arg::k_narrow && a->m_kind != format_arg::k_wide)) {
            placeholder();
            return;
        }
        const void* p = a->m_kind == format_arg::k_pointer ? a->m_pointer
                        : a->m_kind == format_arg::k_narrow ? static_cast<const void*>(a->m_narrow)
                                                            : static_cast<const void*>(a->m_wide);
        const std::uint64_t value = reinterpret_cast<std::uintptr_t>(p);
        static constexpr char hex[] = "0123456789ABCDEF";
        std::basic_string<Char> text(16, Char('0'));
        for (int digit = 0; digit < 16; ++digit)
            text[static_cast<std::size_t>(15 - digit)] = Char(hex[(value >> (4 * digit)) & 0xFu]);
        pad_and_write(text, d);
    }

    std::basic_string_view<Char> m_format;
    std::span<const format_arg> m_args;
    std::size_t m_next = 0;
    std::basic_string<Char> m_out;
};

}  // namespace

std::wstring format_wide(std::wstring_view format, std::span<const format_arg> args)
{
    return formatter<wchar_t>(format, args).run();
}

std::string format_narrow(std::string_view format, std::span<const format_arg> args)
{
    return formatter<char>(format, args).run();
}


}  // namespace vask
