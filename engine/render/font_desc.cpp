/*
 * Builds a font_desc from a property tree, measures text with it and lays text out as glyph
 * sprites for a quad batch. Loading stores the glyphs before the kerning pairs. Measuring and
 * layout then walk the text the same way, carrying the previous character along and adding kerning
 * plus advance for the current one. Scaling truncates at every character, not once on the total,
 * so a measured width follows the pen of the layout. Sprites point at glyphs inside the font,
 * which has to outlive them.
 */
#include "engine/render/font_desc.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"
#include "engine/core/props_tree.h"
#include "engine/core/string_convert.h"
#include "engine/render/texture_atlas.h"

namespace vask {

namespace {

// Font files are data: products are taken in 64 bits and kept inside int32, so a
// huge measure cannot overflow.
std::int32_t clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Truncates toward zero: 7 font pixels from 1024 to 1280 are 8.75 and give 8, and -7 gives -8. The
// divisor must not be zero.
std::int32_t scaled(std::int64_t measure, std::int32_t to, std::int32_t from)
{
    return clamp32(measure * to / from);
}

// C's wtoi: the leading decimal digits, 0 without any, INT_MAX past the range.
std::int32_t leading_number(const std::wstring& text)
{
    std::int64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        // Capping at every digit keeps the next multiplication by ten well inside 64 bits, however
        // long the digit string is.
        v = std::min<std::int64_t>(v * 10 + (c - L'0'), INT_MAX);
    }
    return static_cast<std::int32_t>(v);
}

// How far one character moves the pen, in font pixels. A character without a glyph counts with the
// default glyph's advance, and its first lookup logs a warning.
std::int32_t term(const font_desc& font, wchar_t previous, wchar_t c)
{
    const auto p = static_cast<std::uint16_t>(previous);
    const auto code = static_cast<std::uint16_t>(c);
    return clamp32(static_cast<std::int64_t>(font.kerning(p, code)) + font.glyph(code).m_advance);
}

void warn_skipped_glyph(const std::wstring& name, const char* why)
{
    log_record(log_warning()) << "Font glyph '" << name << "' skipped: " << why << "\n";
}

void read_glyph(const std::wstring& name, const props::array& values, texture_cache_base& textures,
                const atlas* images, font_desc& font)
{
    std::wstring image;
    if (values.empty() || !props::value_to_wstring(values[0], image)) {
        warn_skipped_glyph(name, "its first element is no image name");
        return;
    }
    // An advance of -1 means "take the image width" further down, so a file may leave the advance
    // out or write -1 to the same effect.
    int measures[3] = {-1, 0, 0};
    // Element 0 is the image, so element i fills measure i - 1: advance, x offset, y offset. A
    // shorter array keeps the defaults and elements past the fourth are ignored.
    for (std::size_t i = 1; i < values.size() && i < 4; ++i)
        if (!props::value_to_int(values[i], measures[i - 1])) {
            warn_skipped_glyph(name, "its advance and offsets must be numbers");
            return;
        }

    font_glyph g;
    const atlas_entry* entry = images ? images->find(image) : nullptr;
    if (entry) {
        g.m_texture = textures.get(entry->m_texture, 0);
        // The atlas entry holds a corner and a size, the UV rectangle two corners: x 0.25 with
        // width 0.5 ends at 0.75.
        g.m_uv = uv_rect{entry->m_x, entry->m_y, entry->m_x + entry->m_width, entry->m_y + entry->m_height};
    } else {
        g.m_texture = textures.get(L"font/" + image, 0);
        g.m_uv = uv_rect{};
    }
    // The size depends on both the texture and its UV rectangle, so it can be taken only once both
    // are set; the default advance in turn needs the width.
    const pixel_size size = texture_ref_pixel_size(g.m_texture, g.m_uv);
    g.m_width = size.m_width;
    g.m_height = size.m_height;
    g.m_advance = measures[0] != -1 ? measures[0] : g.m_width;
    g.m_x_offset = measures[1];
    g.m_y_offset = measures[2];

    const std::int32_t number = leading_number(name);
    const auto code = static_cast<std::uint16_t>(number);
    // Code 63 is the question mark. Its glyph also replaces the built-in default, so characters
    // the font lacks are drawn with it.
    if (code == 63)
        font.set_default_glyph(g);
    font.add_glyph(code, g);
}

void read_kerning(const props::value& kerning, font_desc& font)
{
    const props::array* pairs = kerning.array_value();
    if (!pairs)
        throw_runtime_error(L"'kerning' property must be an array of arrays");
    for (const props::value& element : *pairs) {
        const props::array* pair = element.array_value();
        if (!pair || pair->size() < 2)
            continue;
        std::wstring chars;
        int offset = 0;
        const props::value& first = (*pair)[0];
        // The kind is tested first so that only real strings count as a pair; an element of
        // another shape is passed over, while a string of the wrong length below rejects the font.
        if ((first.kind() != props::k_string && first.kind() != props::k_wstring) ||
            !props::value_to_wstring(first, chars) || !props::value_to_int((*pair)[1], offset))
            continue;
        if (chars.size() != 2)
            throw_runtime_error(L"expecting string of two chars for kerning pair, got: " + chars);
        // The pair "AV" with -2 is stored under 0x00410056, 'A' in the upper half, and moves a V
        // that follows an A two font pixels left.
        font.add_kerning(static_cast<std::uint16_t>(chars[0]), static_cast<std::uint16_t>(chars[1]), offset);
    }
}

}  // namespace

font_desc::font_desc(std::int32_t creation_width, std::int32_t creation_height, std::int32_t line_height)
    : m_creation_width(creation_width), m_creation_height(creation_height), m_line_height(line_height)
{
    m_default_glyph.m_uv = uv_rect{0.0f, 0.0f, 1.0f, 1.0f};
    m_default_glyph.m_width = 10;
    m_default_glyph.m_height = 10;
    m_default_glyph.m_advance = 8;
}

const font_glyph& font_desc::glyph(std::uint16_t code) const
{
    const auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    // insert reports true only for a code not seen before, which limits the warning to one per
    // character. The set is written even though the method is const, so calls on a shared font are
    // not purely reads.
    if (m_reported_missing.insert(code).second)
        log_record(log_warning()) << "Font has no glyph for character " << static_cast<unsigned>(code)
                                  << "; the default glyph stands for it\n";
    return m_default_glyph;
}

std::int32_t font_desc::kerning(std::uint16_t previous, std::uint16_t current) const
{
    const auto found = m_kerning.find(static_cast<std::uint32_t>(previous) << 16 | current);
    return found != m_kerning.end() ? found->second : 0;
}

std::int32_t font_desc::text_width(const wchar_t* text, std::size_t count) const
{
    std::int64_t sum = 0;
    wchar_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += term(*this, previous, text[i]);
        previous = text[i];
    }
    return clamp32(sum);
}

std::int32_t font_desc::scaled_text_width(const wchar_t* text, const text_scale& scale, std::size_t count) const
{
    std::int64_t sum = 0;
    wchar_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each term is truncated before it is added: four characters of advance 5 from 1024 to
        // 1280 give 4 x 6 = 24, not the 25 of the scaled total.
        sum += scaled(term(*this, previous, text[i]), scale.m_tw, scale.m_cw);
        previous = text[i];
    }
    return clamp32(sum);
}

std::int32_t font_desc::scaled_text_width_f(const wchar_t* text, const text_scale& scale, std::size_t count,
                                            float s) const
{
    std::int64_t sum = 0;
    wchar_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The first of two truncations: a term of 9 with s 1.5 becomes 13, and from 1024 to 1280
        // then 16.
        const double measure = std::trunc(static_cast<double>(term(*this, previous, text[i])) * s);
        // Converting a NaN or an out-of-range double to an integer is undefined, so NaN becomes 0
        // and the rest is clamped before the cast.
        const auto m = static_cast<std::int64_t>(std::clamp(std::isnan(measure) ? 0.0 : measure, -2147483648.0, 2147483647.0));
        sum += scaled(m, scale.m_tw, scale.m_cw);
        previous = text[i];
    }
    return clamp32(sum);
}

std::size_t font_desc::fit_count(const wchar_t* text, const text_scale& scale, std::size_t count,
                                 std::int32_t limit) const
{
    std::int64_t sum = 0;
    wchar_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += scaled(term(*this, previous, text[i]), scale.m_tw, scale.m_cw);
        // Reaching the limit exactly already counts as not fitting: with three terms of 8 and a
        // limit of 16 the result is 1.
        if (sum >= limit)
            return i;
        previous = text[i];
    }
    return count;
}

std::unique_ptr<font_desc> load_font_desc(const std::wstring& path, texture_cache_base& textures, const atlas* images)
{
    const std::unique_ptr<props::composite> tree = props::load_stream(path);
    if (!tree)
        throw_runtime_error(L"Failed to load font info");

    props::reader reader(*tree);
    int height = 32;
    std::array<int, 2> creation{1024, 768};
    reader.read_int(L"height", height, 32).read_int2(L"creation_resolution", creation, {1024, 768});
    // Scales divide by the creation size, so neither side may be zero or negative. One bad side
    // replaces both: 800 x 0 becomes 1024 x 768.
    if (creation[0] <= 0 || creation[1] <= 0) {
        log_record(log_warning()) << "Font '" << path << "': creation_resolution " << creation[0] << " x "
                                  << creation[1] << " is no size; 1024 x 768 is used\n";
        creation = {1024, 768};
    }
    auto font = std::make_unique<font_desc>(creation[0], creation[1], height);

    const auto glyphs = props::find_child(*tree, L"glyphs");
    if (glyphs == tree->end() || !glyphs->second.composite_value())
        throw_runtime_error(L"'glyphs' property not found or is not composite");
    for (const auto& [name, value] : *glyphs->second.composite_value()) {
        // Zero stands for a name without leading digits as well as for "0" itself, so character 0
        // can have no glyph of its own.
        if (leading_number(name) == 0) {
            log_record(log_debug()) << "Invalid code: " << name << "\n";
            continue;
        }
        const props::array* values = value.array_value();
        // A value that is no array rejects the whole font, whereas a bad element inside the array
        // costs only that glyph.
        if (!values)
            throw_runtime_error(L"value of '" + name + L"' required to be an array");
        read_glyph(name, *values, textures, images, *font);
    }

    // Kerning is optional, unlike the glyphs; only a present property of the wrong shape throws.
    const auto kerning = props::find_child(*tree, L"kerning");
    if (kerning != tree->end())
        read_kerning(kerning->second, *font);
    return font;
}

std::vector<glyph_sprite> lay_out_text(const font_desc& font, const pixel_rect& area, const wchar_t* text,
                                       std::size_t count, const text_scale& scale)
{
    std::vector<glyph_sprite> out;
    const std::int64_t right = static_cast<std::int64_t>(area.m_x) + area.m_width;
    const std::int64_t bottom = static_cast<std::int64_t>(area.m_y) + area.m_height;
    const std::int32_t line_step = scaled(font.line_height(), scale.m_th, scale.m_ch);
    std::int64_t x = area.m_x;
    std::int64_t y = area.m_y;
    wchar_t previous = 0;
    // The bottom is compared with the pen's y, not with glyph bottoms, so a line that starts above
    // the edge is laid out even if it reaches below it.
    for (std::size_t i = 0; i < count && y < bottom; ++i) {
        const wchar_t c = text[i];
        // A line feed never reaches the glyph lookup, so it neither moves the pen sideways nor is
        // reported as missing.
        bool line_break = c == L'\n';
        if (!line_break) {
            const font_glyph& g = font.glyph(static_cast<std::uint16_t>(c));
            const std::int32_t k = font.kerning(static_cast<std::uint16_t>(previous), static_cast<std::uint16_t>(c));
            if (g.m_texture)
                out.push_back({pixel_rect{clamp32(x + scaled(static_cast<std::int64_t>(g.m_x_offset) + k, scale.m_tw, scale.m_cw)),
                                          clamp32(y + scaled(g.m_y_offset, scale.m_th, scale.m_ch)),
                                          scaled(g.m_width, scale.m_tw, scale.m_cw),
                                          scaled(g.m_height, scale.m_th, scale.m_ch)},
                               &g});
            // Advances even without a texture, which is how spaces take up room. The step is the
            // same one scaled_text_width adds.
            x += scaled(static_cast<std::int64_t>(g.m_advance) + k, scale.m_tw, scale.m_cw);
            // Tested after the glyph is placed: in an area 20 wide at x 0 with steps of 8, glyphs
            // land at 0, 8 and 16, the pen reaches 24 and the next glyph starts a new line.
            line_break = x >= right;
        }
        if (line_break) {
            x = area.m_x;
            y += line_step;
        }
        previous = c;
    }
    return out;
}

void draw_font_text(quad_batch& batch, const font_desc& font, const pixel_rect& area, const wchar_t* text,
                    std::size_t count, const text_scale& scale, std::uint32_t colour)
{
    for (const glyph_sprite& s : lay_out_text(font, area, text, count, scale))
        batch.add_quad(s.m_dest, s.m_glyph->m_texture, s.m_glyph->m_uv, colour);
}

}  // namespace vask
