/*
 * Turns the text of atlas lists into named UV rectangles and finds them again by image name.
 * Loading reads a stream's bytes, folds the line ends and runs a Boost.Spirit Classic grammar
 * whose actions gather one line at a time into shared locals. Rectangles are then cut or dropped,
 * and only after that does anything reach the caller's list.
 */
#include "engine/render/texture_atlas.h"

#include <boost/spirit/include/classic.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/log_channels.h"
#include "engine/core/memory_stream.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"

namespace vask {

namespace {

namespace sp = boost::spirit::classic;

using iterator = const char*;
using rule = sp::rule<sp::scanner<iterator>>;

// Cuts of less than this are rounding in the file's printed numbers, not a fault.
constexpr float k_rounding = 1e-5f;

// Cuts the rectangle to the texture; false when nothing of it is left to show.
bool fit_to_texture(atlas_entry& entry)
{
    const float values[] = {entry.m_x, entry.m_y, entry.m_width, entry.m_height};
    // Tested on the raw values, since an infinite width would be cut to 1 below and pass the area
    // test.
    const bool finite = std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); });
    const float left = std::max(entry.m_x, 0.0f);
    const float top = std::max(entry.m_y, 0.0f);
    const float right = std::min(entry.m_x + entry.m_width, 1.0f);
    const float bottom = std::min(entry.m_y + entry.m_height, 1.0f);
    if (!finite || !(right > left) || !(bottom > top)) {
        log_record(log_warning()) << "Atlas image " << narrow(entry.m_name)
                                  << " has no area inside its texture; dropped\n";
        return false;
    }
    const bool cut = left - entry.m_x > k_rounding || top - entry.m_y > k_rounding ||
                     entry.m_x + entry.m_width - right > k_rounding || entry.m_y + entry.m_height - bottom > k_rounding;
    if (cut)
        log_record(log_warning()) << "Atlas image " << narrow(entry.m_name)
                                  << " reaches outside its texture; cut to it\n";
    // The size follows from the cut edges: x -0.1 with width 0.3 becomes x 0 and width 0.2, so the
    // right edge stays at 0.2.
    entry.m_x = left;
    entry.m_y = top;
    entry.m_width = right - left;
    entry.m_height = bottom - top;
    return true;
}

bool equal_ascii_nocase(std::wstring_view a, std::wstring_view b)
{
    // Only A to Z fold, so the match does not depend on the locale and other letters must be
    // equal.
    const auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](wchar_t x, wchar_t y) {
               return fold(x) == fold(y);
           });
}

}  // namespace

bool parse_atlas_text(std::string_view text, std::vector<atlas_entry>& out)
{
    // The parser's iterators point into this stream's data, so it has to live until the parse
    // ends.
    text_stream folded(std::wstring(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    const std::span<const std::uint8_t> bytes = folded.data();

    // Matches gather here and not in out, which keeps out unchanged when a later line fails.
    std::vector<atlas_entry> parsed;
    atlas_entry current;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    const auto set_name = [&current](iterator first, iterator last) {
        current.m_name = widen(std::string_view(first, static_cast<std::size_t>(last - first)));
    };
    const auto set_texture = [&current](iterator first, iterator last) {
        current.m_texture = widen(std::string_view(first, static_cast<std::size_t>(last - first)));
    };
    // Only an entry followed by its line end counts; parts of a line that failed later
    // never reach the list.
    const auto append = [&](iterator, iterator) {
        // Each entry sets all of these locals and both names again, so nothing of an earlier line
        // is left in the copy.
        current.m_x = static_cast<float>(x);
        current.m_y = static_cast<float>(y);
        current.m_width = static_cast<float>(width);
        current.m_height = static_cast<float>(height);
        parsed.push_back(current);
    };

    const sp::chset<char> white(" \t\n\r\v\f");
    const sp::chset<char> blank(" \t");
    // After folding, a CR still in the text stands alone: it ends a line as LF does,
    // as in the other text grammars.
    const sp::chset<char> line_end_char("\n\r");
    const sp::chset<char> texture_stop(" \t\n\r,");

    rule line_end = sp::ch_p('\n') | sp::ch_p('\r');
    rule comment = sp::ch_p('#') >> *(sp::anychar_p - line_end_char) >> (line_end | sp::end_p);
    // The digits are matched but not converted, so a number of any length passes without overflow.
    rule integer = !sp::sign_p >> +sp::digit_p;
    rule comma = *blank >> sp::ch_p(',') >> *blank;
    rule entry = (+(sp::anychar_p - sp::ch_p('\t') - line_end_char))[set_name] >> sp::ch_p('\t') >> *blank >>
                 (+(sp::anychar_p - texture_stop))[set_texture] >> comma >> integer >> comma >> sp::str_p("2D") >>
                 comma >> sp::real_p[sp::assign_a(x)] >> comma >> sp::real_p[sp::assign_a(y)] >> comma >>
                 sp::real_p >> comma >> sp::real_p[sp::assign_a(width)] >> comma >>
                 sp::real_p[sp::assign_a(height)] >> *blank;
    // The alternatives are tried in order: a '#' where an item starts makes a comment, so it
    // cannot begin an image name there.
    rule item = comment | (entry >> (line_end | sp::end_p))[append] | +white | +line_end;
    rule file = +item >> sp::end_p;

    const auto* first = reinterpret_cast<iterator>(bytes.data());
    // One bad line fails the whole text, and so does an empty one, because the file rule needs at
    // least one item.
    if (!sp::parse(first, first + bytes.size(), file).full)
        return false;
    std::erase_if(parsed, [](atlas_entry& e) { return !fit_to_texture(e); });
    out.insert(out.end(), parsed.begin(), parsed.end());
    return true;
}

bool atlas::load(const std::wstring& path)
{
    read_stream_ptr stream = open_stream(path, false);
    if (!stream || !stream->is_open())
        return false;
    const std::span<const std::uint8_t> bytes = stream->data();
    std::vector<atlas_entry> loaded;
    if (!parse_atlas_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), loaded))
        return false;
    // Counted after the dropping, so images without area are not in the number.
    log_record(log_debug()) << "Atlas: " << loaded.size() << " textures\n";
    // Later files go behind earlier ones, so for a name in both find gives the one loaded first.
    m_entries.insert(m_entries.end(), loaded.begin(), loaded.end());
    return true;
}

const atlas_entry* atlas::find(std::wstring_view name) const
{
    std::wstring_view key = name;
    const std::size_t dot = name.rfind(L'.');
    // For "button.png" the size is 10 and the dot at 6, which is above 5, so the key is "button";
    // "a.jpeg" has its dot at 1, not above 1, and stays whole. The length test also keeps the
    // unsigned subtraction from wrapping.
    if (dot != std::wstring_view::npos && name.size() >= 5 && dot > name.size() - 5)
        key = name.substr(0, dot);
    for (const atlas_entry& entry : m_entries) {
        if (equal_ascii_nocase(entry.m_name, key))
            return &entry;
    }
    return nullptr;
}

}  // namespace vask
