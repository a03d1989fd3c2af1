/*
 * Looks up members of one composite by key, converts them to the type asked for and writes the
 * caller's default when a member is absent or unsuitable. Every typed read passes its outcome
 * through note, which files the key as used or defaulted while a report stream is set, and the
 * destructor turns those lists into the report. The composite and the stream are held by pointer,
 * so both must outlive the reader.
 */
#include "engine/core/props_reader.h"

#include <algorithm>

namespace vask::props {

reader::reader(const composite& c, std::wostream* report) : m_composite(&c), m_report(report) {}

// Takes over the section and stream but not the parent's key lists, so each reader reports only on
// its own composite.
reader::reader(const composite& member, const reader& parent, nested_tag)
    : m_composite(&member), m_section(parent.m_section), m_report(parent.m_report)
{
}

reader reader::reader_nested(const composite& member, const reader& parent)
{
    // A reader cannot be copied, so this builds it directly in the caller's object; no temporary
    // is destroyed that would write a report of its own.
    return reader(member, parent, nested_tag{});
}

reader::~reader()
{
    if (m_report)
        write_report();
}

// Pushing "a" and then "b" gives ":a:b", and key "k" is then reported as "USED:a:b:k". The section
// is read when the report is written, so a push also affects keys read earlier.
void reader::push_section(std::wstring_view key)
{
    if (!m_report)
        return;
    m_section += L':';
    m_section += key;
}

bool reader::note(std::wstring_view key, bool ok)
{
    if (m_report)
        (ok ? m_used : m_defaulted).emplace_back(key);
    return ok;
}

const array* reader::find_array(std::wstring_view key) const
{
    const auto it = find_child(*m_composite, key);
    return it == m_composite->end() ? nullptr : it->second.array_value();
}

reader& reader::read_int(std::wstring_view key, int& out, int def)
{
    const auto it = find_child(*m_composite, key);
    if (!note(key, it != m_composite->end() && value_to_int(it->second, out)))
        out = def;
    return *this;
}

reader& reader::read_float(std::wstring_view key, float& out, float def)
{
    const auto it = find_child(*m_composite, key);
    if (!note(key, it != m_composite->end() && value_to_float(it->second, out)))
        out = def;
    return *this;
}

// Goes through the integer conversion, so 0.5 truncates to 0 and reads as false.
reader& reader::read_bool(std::wstring_view key, bool& out, bool def)
{
    const auto it = find_child(*m_composite, key);
    int number = 0;
    if (note(key, it != m_composite->end() && value_to_int(it->second, number)))
        out = number != 0;
    else
        out = def;
    return *this;
}

reader& reader::read_wstring(std::wstring_view key, std::wstring& out, const std::wstring& def)
{
    const auto it = find_child(*m_composite, key);
    if (!note(key, it != m_composite->end() && value_to_wstring(it->second, out)))
        out = def;
    return *this;
}

reader& reader::read_vec2(std::wstring_view key, std::array<float, 2>& out, const std::array<float, 2>& def)
{
    const array* a = find_array(key);
    // A failed conversion may already have written out[0]; assigning the whole default replaces
    // such a partial result.
    if (!note(key, a && get_vec2(out[0], out[1], a->begin(), a->end())))
        out = def;
    return *this;
}

reader& reader::read_vec3(std::wstring_view key, std::array<float, 3>& out, const std::array<float, 3>& def)
{
    const array* a = find_array(key);
    if (!note(key, a && get_vec3(out[0], out[1], out[2], a->begin(), a->end())))
        out = def;
    return *this;
}

reader& reader::read_vec4(std::wstring_view key, std::array<float, 4>& out, const std::array<float, 4>& def)
{
    const auto it = find_child(*m_composite, key);
    if (!note(key, it != m_composite->end() && value_to_vec4(it->second, out)))
        out = def;
    return *this;
}

reader& reader::read_int2(std::wstring_view key, std::array<int, 2>& out, const std::array<int, 2>& def)
{
    const array* a = find_array(key);
    if (!note(key, a && get_int2(out[0], out[1], a->begin(), a->end())))
        out = def;
    return *this;
}

reader& reader::read_rect(std::wstring_view key, std::array<int, 4>& out, const std::array<int, 4>& def)
{
    // Elements past the fourth are ignored, and the loop stops at the first one that is not a
    // number.
    const array* a = find_array(key);
    bool ok = a && a->size() >= 4;
    for (std::size_t i = 0; ok && i < 4; ++i)
        ok = value_to_int((*a)[i], out[i]);
    if (!note(key, ok))
        out = def;
    return *this;
}

reader& reader::read_color(std::wstring_view key, std::array<float, 4>& out, const std::array<float, 4>& def)
{
    const auto it = find_child(*m_composite, key);
    if (!note(key, it != m_composite->end() && value_to_color(it->second, out)))
        out = def;
    return *this;
}

void reader::write_report() const
{
    if (!m_report)
        return;
    // Only successful reads count here: a member that was read but did not convert is listed as
    // GARBAGE and again as DEFAULT.
    for (const auto& [name, member] : *m_composite) {
        if (std::find(m_used.begin(), m_used.end(), name) == m_used.end())
            report_line(L"GARBAGE", name);
    }
    for (const auto& key : m_defaulted)
        report_line(L"DEFAULT", key);
    for (const auto& key : m_used)
        report_line(L"USED", key);
}

void reader::report_line(std::wstring_view word, std::wstring_view key) const
{
    if (!m_report)
        return;
    *m_report << word << m_section << L':' << key << std::endl;
}

}  // namespace vask::props
