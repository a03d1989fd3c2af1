#pragma once

// Typed reads of the members of one composite, each with a default for a missing
// or unusable member. With a report stream, the reader records every key and, when
// it is destroyed, writes which members were never read ("GARBAGE"), which reads
// fell back to their default ("DEFAULT") and which succeeded ("USED").

#include "engine/core/props_tree.h"

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vask::props {

class reader {
public:
    // report: where the key report goes when the reader ends; null for none.
    explicit reader(const composite& c, std::wostream* report = nullptr);
    // A reader over a member composite that shares its parent's section name and
    // report stream; the caller then names the section with push_section.
    static reader reader_nested(const composite& member, const reader& parent);
    ~reader();

    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // Appends ":" and key to the section name, only while a report is kept.
    void push_section(std::wstring_view key);

    reader& read_int(std::wstring_view key, int& out, int def);
    reader& read_float(std::wstring_view key, float& out, float def);
    reader& read_bool(std::wstring_view key, bool& out, bool def);
    reader& read_wstring(std::wstring_view key, std::wstring& out, const std::wstring& def);
    reader& read_vec2(std::wstring_view key, std::array<float, 2>& out, const std::array<float, 2>& def);
    reader& read_vec3(std::wstring_view key, std::array<float, 3>& out, const std::array<float, 3>& def);
    reader& read_vec4(std::wstring_view key, std::array<float, 4>& out, const std::array<float, 4>& def);
    reader& read_int2(std::wstring_view key, std::array<int, 2>& out, const std::array<int, 2>& def);
    reader& read_rect(std::wstring_view key, std::array<int, 4>& out, const std::array<int, 4>& def);
    reader& read_color(std::wstring_view key, std::array<float, 4>& out, const std::array<float, 4>& def);

    // Records a key that was read by other means, such as a section read through a
    // nested reader, as used (ok) or defaulted.
    void note_key(std::wstring_view key, bool ok) { note(key, ok); }

    const std::wstring& section() const { return m_section; }

    void write_report() const;
    void report_line(std::wstring_view word, std::wstring_view key) const;

private:
    struct nested_tag {};
    reader(const composite& member, const reader& parent, nested_tag);

    // Records the outcome of one read and returns whether it succeeded.
    bool note(std::wstring_view key, bool ok);
    const array* find_array(std::wstring_view key) const;

    const composite* m_composite;
    std::wstring m_section;
    std::wostream* m_report;
    std::vector<std::wstring> m_used;
    std::vector<std::wstring> m_defaulted;
};

}  // namespace vask::props
