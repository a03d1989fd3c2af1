/*
 * Turns typed values into bytes and back, each load function mirroring a save function. Words pass
 * through read_word and write_word, so the byte order is settled in one place. Values carry no
 * type marks, so loads must follow the order and types of the saves. Reading reports trouble by
 * exception, while writing keeps a fail flag that stays set, so a whole record can be saved and
 * checked once through failed or close. iarchive and oarchive handle the header in their
 * constructors and so must be built before the first value is transferred.
 */
#include "engine/core/archive.h"

#include <bit>
#include <limits>
#include <vector>

namespace tessarin {

namespace {

// Taking this bit as a mark leaves 0 to 0x7FFFFFFF for version numbers.
constexpr std::uint32_t k_class_name_bit = 0x80000000u;

// Reads exactly n bytes or throws; a short read is a truncated archive.
void read_exact(in_archive& ar, void* buffer, std::size_t n)
{
    if (ar.read(buffer, n) != n)
        throw error();
}

std::uint32_t read_word(in_archive& ar)
{
    std::uint8_t b[4];
    read_exact(ar, b, sizeof b);
    // Shifting single bytes gives the same value on a host of either byte order: 01 02 00 00 reads
    // as 0x0201.
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

void write_word(out_archive& ar, std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    ar.write(b, sizeof b);
}

// The count word of a string or list, or the fail flag when the size has no 32-bit
// count; false means nothing more is to be written.
bool write_count(out_archive& ar, std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        ar.set_failed();
        return false;
    }
    write_word(ar, static_cast<std::uint32_t>(size));
    // An empty value is complete with its zero count, so the caller has no bytes to add.
    return !ar.failed() && size != 0;
}

}  // namespace

in_archive::in_archive(std::unique_ptr<input_stream> stream) : m_stream(std::move(stream)) {}

std::size_t in_archive::read(void* buffer, std::size_t n)
{
    if (m_fail || !m_stream)
        throw error();
    std::size_t got = 0;
    try {
        got = m_stream->read(buffer, n);
    } catch (const std::exception&) {
        // The exception ends here, and the flag makes the next read throw at once. A caller that
        // wanted bytes through read_exact gets tessarin::error from the 0.
        m_fail = true;
        return 0;
    }
    // The end flag only records the short read; unlike the fail flag it does not block further
    // reads.
    if (got < n)
        m_end = true;
    return got;
}

out_archive::out_archive(std::unique_ptr<output_stream> stream) : m_stream(std::move(stream)) {}

std::size_t out_archive::write(const void* buffer, std::size_t n)
{
    if (m_fail)
        return 0;
    // Without a stream nothing is kept, which the caller must learn.
    if (!m_stream) {
        m_fail = true;
        return 0;
    }
    try {
        const std::size_t written = m_stream->write(buffer, n);
        // Bytes of a short write have already reached the stream, so the archive cannot be
        // continued and is marked failed.
        if (written != n)
            m_fail = true;
        return written;
    } catch (...) {
        m_fail = true;
        return 0;
    }
}

bool out_archive::close()
{
    if (!m_fail) {
        try {
            // A missing stream counts as a failure, so a second close returns false even when the
            // first succeeded.
            m_fail = !m_stream || !m_stream->close();
        } catch (...) {
            m_fail = true;
        }
    }
    // Nothing more may reach a closed stream.
    m_stream.reset();
    return !m_fail;
}

void write_header(out_archive& ar, const archive_header& header)
{
    // The magic goes out as 8 bare bytes without a count, in the order in which iarchive reads it
    // back. No result is checked here, because the first failure turns the later writes into
    // no-ops.
    ar.write(header.m_magic.data(), header.m_magic.size());
    save_u32(ar, header.m_word1);
    save_u32(ar, header.m_word2);
    save_string(ar, header.m_kind);
}

iarchive::iarchive(in_archive& ar) : m_archive(ar)
{
    read_exact(ar, m_header.m_magic.data(), m_header.m_magic.size());
    load_u32(ar, m_header.m_word1);
    load_u32(ar, m_header.m_word2);
    load_string(ar, m_header.m_kind);
}

oarchive::oarchive(out_archive& ar) : m_archive(ar)
{
    m_header.m_kind = "oarchive";
    write_header(ar, m_header);
}

void load_u8(in_archive& ar, std::uint8_t& value) { read_exact(ar, &value, 1); }

void load_u32(in_archive& ar, std::uint32_t& value) { value = read_word(ar); }

void load_i32(in_archive& ar, std::int32_t& value) { value = static_cast<std::int32_t>(read_word(ar)); }

// The bit pattern is carried over unconverted, so 1.0f is stored as 0x3F800000 and comes back
// exactly.
void load_f32(in_archive& ar, float& value) { value = std::bit_cast<float>(read_word(ar)); }

void load_string(in_archive& ar, std::string& value)
{
    const std::uint32_t count = read_word(ar);
    // Checked before the string is allocated: a count of 0xFFFFFFFF with 10 bytes left throws
    // instead of asking for 4 GB.
    if (count > ar.remaining())
        throw error();
    std::string text(count, '\0');
    read_exact(ar, text.data(), count);
    // The target is touched only after the whole text has arrived, which keeps it intact when a
    // read throws.
    value = std::move(text);
}

void load_wstring(in_archive& ar, std::wstring& value)
{
    const std::uint32_t count = read_word(ar);
    // The product needs 64 bits: 0x80000000 units times 2 would wrap to 0 in 32 bits and pass.
    if (std::uint64_t{count} * 2 > ar.remaining())
        throw error();
    std::vector<std::uint8_t> units(std::size_t{count} * 2);
    read_exact(ar, units.data(), units.size());
    std::wstring text(count, L'\0');
    // The low byte comes first, so 41 04 becomes 0x0441. Surrogate pairs are not joined and stay
    // two elements.
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<wchar_t>(units[2 * i] | units[2 * i + 1] << 8);
    value = std::move(text);
}

std::uint32_t load_object_prefix(in_archive& ar, std::uint32_t limit)
{
    std::uint32_t version = read_word(ar);
    if (version & k_class_name_bit) {
        std::string class_name;
        load_string(ar, class_name);
        // The mark must go before the limit is tested. 0x80000003 reads a name and then counts as
        // version 3, and in both forms the archive now stands at the object's first value.
        version &= ~k_class_name_bit;
    }
    // Lower versions pass, and the result tells the caller which layout to read.
    if (version > limit)
        throw version_error();
    return version;
}

void check_count(const in_archive& ar, std::uint32_t count, std::uint32_t element_bytes)
{
    // Widened for the same reason as in load_wstring: 0x40000000 elements of 4 bytes would wrap to
    // 0. Passing proves only that the minimum size fits, so the element reads still do their own
    // checks.
    if (std::uint64_t{count} * element_bytes > ar.remaining())
        throw error();
}

void save_u8(out_archive& ar, std::uint8_t value) { ar.write(&value, 1); }

void save_u32(out_archive& ar, std::uint32_t value) { write_word(ar, value); }

void save_i32(out_archive& ar, std::int32_t value) { write_word(ar, static_cast<std::uint32_t>(value)); }

void save_f32(out_archive& ar, float value) { write_word(ar, std::bit_cast<std::uint32_t>(value)); }

void save_string(out_archive& ar, const std::string& value)
{
    if (write_count(ar, value.size()))
        ar.write(value.data(), value.size());
}

void save_wstring(out_archive& ar, const std::wstring& value)
{
    // A value above one unit cannot be stored without changing the text.
    for (const wchar_t c : value) {
        // This can occur only where wchar_t is wider than 16 bits. The whole text is examined
        // before the count is written, so a refused string leaves no bytes behind.
        if (static_cast<std::uint32_t>(c) > 0xFFFF) {
            ar.set_failed();
            return;
        }
    }
    if (!write_count(ar, value.size()))
        return;
    std::vector<std::uint8_t> units;
    units.reserve(value.size() * 2);
    for (const wchar_t c : value) {
        const auto unit = static_cast<std::uint16_t>(c);
        units.push_back(static_cast<std::uint8_t>(unit));
        units.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    ar.write(units.data(), units.size());
}

void save_object_prefix(out_archive& ar, std::uint32_t version)
{
    // A version with this bit would make load_object_prefix look for a class name that is never
    // written.
    if (version & k_class_name_bit) {
        ar.set_failed();
        return;
    }
    write_word(ar, version);
}

}  // namespace tessarin
