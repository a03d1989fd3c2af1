/*
 * Draws single lines of text as textured quads on a Direct3D 9 device. draw_text lays the line out
 * with glyphs rendered once and cached; draw_line gives each a place in one texture, collects the
 * quads and flushes them, uploading changed texels first. m_texels is the master copy of the
 * texture, so on_lost_device can drop the texture and on_reset_device can make a new one without
 * rendering glyphs again. Whatever changes m_texels must set m_dirty, or the next flush draws old
 * texels.
 */
#include "platform/d3dx/font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx/detail/font_face.h"
#include "platform/win32/debug_output.h"
#include "platform/win32/detail/ref_counted.h"

namespace d3dx {

namespace {

using d3d9::render_state;
using d3d9::sampler_state;

// A format with a flag outside this set makes draw_text return 0.
constexpr std::uint32_t k_supported_format = k_dt_singleline | k_dt_expandtabs | k_dt_calcrect;
constexpr std::int32_t k_tab_width_in_averages = 8;
// Bounds the doubling in the constructor. Text that needs more room is drawn in several batches.
constexpr std::int32_t k_max_cache_edge = 2048;
// The cache holds at least this many glyph cells of the line height.
constexpr std::int32_t k_min_cached_cells = 128;

// Handed to the device as raw memory, so the order of the fields has to match k_font_fvf.
struct font_vertex {
    float m_x, m_y, m_z, m_rhw;
    d3d9::color m_colour;
    float m_u, m_v;
};
// Seven fields of four bytes. The size is also the stride of the draw call, so padding would shift
// each vertex after the first.
static_assert(sizeof(font_vertex) == 28);

// The bitmap stays cached once rendered, while m_placed and the position hold only until the
// texture is next emptied.
struct cached_glyph {
    glyph_bitmap m_bitmap;
    bool m_placed = false;
    std::int32_t m_x = 0;  // in the glyph texture
    std::int32_t m_y = 0;
};

// The pointer leads into m_glyphs. An unordered_map keeps its elements in place when it grows, so
// it stays valid while later glyphs of the line are added.
struct placed_glyph {
    cached_glyph* m_glyph;
    std::int32_t m_pen;
};

// The states a draw sets, read first and put back afterwards.
constexpr render_state k_saved_render_states[] = {
    render_state::k_alpha_blend_enable, render_state::k_src_blend,
    render_state::k_dest_blend,         render_state::k_blend_op,
    render_state::k_separate_alpha_blend_enable, render_state::k_alpha_test_enable,
    render_state::k_z_enable,           render_state::k_z_write_enable,
    render_state::k_cull_mode,          render_state::k_fill_mode,
    render_state::k_color_write_enable, render_state::k_stencil_enable,
    render_state::k_fog_enable,
};
// Saved and restored for sampler 0, the one the quads are drawn with.
constexpr sampler_state k_saved_sampler_states[] = {
    sampler_state::k_address_u, sampler_state::k_address_v, sampler_state::k_min_filter,
    sampler_state::k_mag_filter, sampler_state::k_mip_filter,
};

std::uint32_t value(auto e) { return static_cast<std::uint32_t>(e); }

// Holds a reference to the device for its whole life and one to the texture while there is one.
class device_font final : public win32::ref_counted<font> {
public:
    device_font(d3d9::device* device, const font_desc_w& desc, std::unique_ptr<font_face> face)
        : m_device(device), m_desc(desc), m_face(std::move(face))
    {
        m_device->add_ref();
        // One more than the line height, matching the gap that place() leaves below each glyph.
        const std::int32_t cell = m_face->line_height() + 1;
        m_edge = 256;
        // A line height of 30 gives cells of 31. An edge of 256 holds 8 x 8 = 64 of them, too few,
        // and 512 holds 16 x 16 = 256, so 512 is taken. Cells of 200 stop at the 2048 limit with
        // 100 cells.
        while (m_edge < k_max_cache_edge && (m_edge / cell) * (m_edge / cell) < k_min_cached_cells)
            m_edge *= 2;
        m_texels.assign(static_cast<std::size_t>(m_edge) * static_cast<std::size_t>(m_edge), 0);
    }

    ~device_font() override
    {
        if (m_texture)
            m_texture->release();
        m_device->release();
    }

    hresult get_device(d3d9::device** out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        // The caller receives a reference of its own and has to release it.
        m_device->add_ref();
        *out = m_device;
        return d3d9::k_ok;
    }

    hresult get_desc(font_desc_w& out) override
    {
        out = m_desc;
        return d3d9::k_ok;
    }

    // Only the texture goes. Glyphs, their places and m_texels remain, and draw_text draws nothing
    // until on_reset_device succeeds.
    hresult on_lost_device() override
    {
        if (m_texture)
            m_texture->release();
        m_texture = nullptr;
        return d3d9::k_ok;
    }

    // Also makes the first texture, when the font is created. With a texture present it does
    // nothing, so repeated calls are harmless.
    hresult on_reset_device() override
    {
        if (m_texture)
            return d3d9::k_ok;
        const hresult hr = m_device->create_texture(static_cast<std::uint32_t>(m_edge), static_cast<std::uint32_t>(m_edge),
                                                    1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &m_texture);
        if (d3d9::failed(hr)) {
            // Left null so that a later call tries again.
            m_texture = nullptr;
            return hr;
        }
        // The new texture gets every glyph the cache held.
        m_dirty = true;
        return d3d9::k_ok;
    }

    std::int32_t draw_text(const wchar_t* text, std::int32_t count, d3d9::rect* area, std::uint32_t format,
                           d3d9::color colour) override
    {
        // A single line is the one layout there is, so its flag is required and not assumed.
        if (!text || !area || (format & ~k_supported_format) != 0 || (format & k_dt_singleline) == 0)
            return 0;
        // A negative count means the text ends at a NUL. Otherwise exactly count units are read,
        // with no search for a terminator.
        const std::size_t length =
            count < 0 ? std::char_traits<wchar_t>::length(text) : static_cast<std::size_t>(count);
        std::vector<placed_glyph> line;
        const std::int32_t width = lay_out(text, length, (format & k_dt_expandtabs) != 0, line);
        // Measuring changes only the right and bottom edges and needs no texture: left 10 and
        // width 80 give right 90.
        if ((format & k_dt_calcrect) != 0) {
            area->m_right = area->m_left + width;
            area->m_bottom = area->m_top + m_face->line_height();
            return m_face->line_height();
        }
        if (!m_texture)
            return 0;
        return draw_line(line, *area, colour) ? m_face->line_height() : 0;
    }

private:
    cached_glyph& glyph(char32_t code)
    {
        auto found = m_glyphs.find(code);
        if (found != m_glyphs.end())
            return found->second;
        // The entry is created before rendering and stays in the map, so a missing glyph is logged
        // once per font and not at each draw.
        cached_glyph& g = m_glyphs[code];
        g.m_bitmap = m_face->render(code);
        if (g.m_bitmap.m_missing) {
            char line[128];
            std::snprintf(line, sizeof line, "D3DX: font '%s' has no glyph for U+%04X; its box is drawn\n",
                          m_face->family().c_str(), static_cast<unsigned>(code));
            win32::output_debug_string(line);
        }
        return g;
    }

    // The glyphs of the line and their pens from the line's start; returns its width.
    std::int32_t lay_out(const wchar_t* text, std::size_t length, bool expand_tabs, std::vector<placed_glyph>& out)
    {
        // At least 1, because the tab stop calculation divides by it.
        const std::int32_t tab = std::max(1, m_face->average_width() * k_tab_width_in_averages);
        std::int32_t pen = 0;
        for (std::size_t i = 0; i < length; ++i) {
            // The text is taken as UTF-16 units even where wchar_t is wider, so the upper bits are
            // masked off.
            char32_t code = static_cast<char32_t>(text[i]) & 0xFFFF;
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The length check keeps the look-ahead inside the text.
            if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && (text[i + 1] & 0xFC00) == 0xDC00) {
                code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) & 0x3FF);
                ++i;
            } else if (code >= 0xD800 && code <= 0xDFFF) {
                // Half a pair on its own is shown as U+FFFD, the replacement character.
                code = 0xFFFD;
            }
            if (code == U'\t' && expand_tabs) {
                // Moves to the next stop strictly beyond the pen: with stops every 48, both 48 and
                // 50 go to 96. No glyph is added.
                pen = (pen / tab + 1) * tab;
                continue;
            }
            cached_glyph& g = glyph(code);
            out.push_back({&g, pen});
            pen += g.m_bitmap.m_advance;
        }
        // The sum of the advances, which can differ from the extent of the inked pixels.
        return pen;
    }

    // A place in the texture, on shelves of the tallest glyph in each row.
    bool place(cached_glyph& g)
    {
        // The extra column and row stay transparent and keep neighbouring glyphs apart.
        const std::int32_t w = g.m_bitmap.m_width + 1;
        const std::int32_t h = g.m_bitmap.m_height + 1;
        // Too large even for an empty texture; emptying the cache would not help.
        if (w > m_edge || h > m_edge)
            return false;
        // The row is full, so a new shelf starts below the tallest glyph of this one. With an edge
        // of 256, a pen at 250 and a width of 10, the glyph goes to x = 0 of the next shelf.
        if (m_shelf_x + w > m_edge) {
            m_shelf_y += m_shelf_height;
            m_shelf_x = 0;
            m_shelf_height = 0;
        }
        // No height left. draw_line answers this by flushing, emptying the cache and trying again.
        if (m_shelf_y + h > m_edge)
            return false;
        g.m_x = m_shelf_x;
        g.m_y = m_shelf_y;
        g.m_placed = true;
        m_shelf_x += w;
        m_shelf_height = std::max(m_shelf_height, h);
        for (std::int32_t y = 0; y < g.m_bitmap.m_height; ++y)
            for (std::int32_t x = 0; x < g.m_bitmap.m_width; ++x) {
                const std::uint32_t a = g.m_bitmap.m_coverage[static_cast<std::size_t>(y * g.m_bitmap.m_width + x)];
                // White with the coverage as alpha: 128 becomes 0x80FFFFFF.
                m_texels[static_cast<std::size_t>((g.m_y + y) * m_edge + g.m_x + x)] = a << 24 | 0xFFFFFF;
            }
        m_dirty = true;
        return true;
    }

    // Forgets the places but keeps the bitmaps, so nothing is rendered again. Quads already
    // collected point at the old places and must be flushed before this is called.
    void empty_cache()
    {
        for (auto& [code, g] : m_glyphs)
            g.m_placed = false;
        std::fill(m_texels.begin(), m_texels.end(), 0u);
        m_shelf_x = m_shelf_y = m_shelf_height = 0;
        m_dirty = true;
    }

    // Copies the whole master into the texture if something changed. Needs a texture, which
    // draw_text has checked.
    bool upload()
    {
        if (!m_dirty)
            return true;
        d3d9::locked_rect locked;
        if (d3d9::failed(m_texture->lock_rect(0, locked, nullptr, 0)))
            return false;
        // Row by row, because the locked pitch may be larger than the edge times four bytes.
        for (std::int32_t y = 0; y < m_edge; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.m_bits) + static_cast<std::ptrdiff_t>(locked.m_pitch) * y,
                        &m_texels[static_cast<std::size_t>(y * m_edge)], static_cast<std::size_t>(m_edge) * 4);
        m_texture->unlock_rect(0);
        // Cleared only after the copy, so a failed lock leaves the work for the next flush.
        m_dirty = false;
        return true;
    }

    bool flush(std::vector<font_vertex>& vertices)
    {
        if (vertices.empty())
            return true;
        // Must come before the draw, since the quads may refer to glyphs placed since the last
        // upload.
        if (!upload())
            return false;
        // Each glyph brings six vertices, so ten glyphs make 60 vertices and 20 triangles.
        const hresult hr = m_device->draw_primitive_up(d3d9::primitive_type::k_triangle_list,
                                                       static_cast<std::uint32_t>(vertices.size() / 3),
                                                       vertices.data(), sizeof(font_vertex));
        vertices.clear();
        return d3d9::succeeded(hr);
    }

    // The quad of one glyph, cut to the area. Texels fall on pixels one to one: the
    // corners sit half a pixel up and left of the pixel centres, as Direct3D 9 puts them.
    void add_quad(const cached_glyph& g, std::int32_t x0, std::int32_t y0, const d3d9::rect& area, d3d9::color colour,
                  std::vector<font_vertex>& out) const
    {
        // The cut is made in whole pixels, and the texture coordinates move by the same amount. A
        // glyph at x0 = 10 in an area starting at 13 begins three texels into its bitmap.
        const std::int32_t left = std::max(x0, area.m_left);
        const std::int32_t top = std::max(y0, area.m_top);
        const std::int32_t right = std::min(x0 + g.m_bitmap.m_width, area.m_right);
        const std::int32_t bottom = std::min(y0 + g.m_bitmap.m_height, area.m_bottom);
        // Nothing of the glyph lies inside the area.
        if (left >= right || top >= bottom)
            return;
        const float scale = 1.0f / static_cast<float>(m_edge);
        const float u0 = static_cast<float>(g.m_x + left - x0) * scale;
        const float v0 = static_cast<float>(g.m_y + top - y0) * scale;
        const float u1 = static_cast<float>(g.m_x + right - x0) * scale;
        const float v1 = static_cast<float>(g.m_y + bottom - y0) * scale;
        const float l = static_cast<float>(left) - 0.5f;
        const float t = static_cast<float>(top) - 0.5f;
        const float r = static_cast<float>(right) - 0.5f;
        const float b = static_cast<float>(bottom) - 0.5f;
        const font_vertex corners[4] = {
            {l, t, 0.0f, 1.0f, colour, u0, v0},
            {r, t, 0.0f, 1.0f, colour, u1, v0},
            {r, b, 0.0f, 1.0f, colour, u1, v1},
            {l, b, 0.0f, 1.0f, colour, u0, v1},
        };
        // Two triangles that share the diagonal from the top left to the bottom right corner.
        out.insert(out.end(), {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]});
    }

    bool draw_line(const std::vector<placed_glyph>& line, const d3d9::rect& area, d3d9::color colour)
    {
        // Has to be constructed before set_draw_state, or it would save the font's own states.
        saved_state saved(*m_device);
        set_draw_state();
        std::vector<font_vertex> vertices;
        bool ok = true;
        const std::int32_t baseline = area.m_top + m_face->ascent();
        for (const placed_glyph& p : line) {
            cached_glyph& g = *p.m_glyph;
            // Glyphs without pixels, such as a space, have done their part by moving the pen in
            // lay_out.
            if (g.m_bitmap.m_width == 0 || g.m_bitmap.m_height == 0)
                continue;
            if (!g.m_placed && !place(g)) {
                // The texture is full: draw what uses it, then start it again.
                ok = flush(vertices) && ok;
                empty_cache();
                // With the texture just emptied this fails only for a glyph larger than the
                // texture, which is skipped while the rest of the line is drawn.
                if (!place(g))
                    continue;
            }
            // The bitmap's m_top counts upwards from the baseline: a baseline at 120 and m_top of
            // 15 put the first row at 105.
            add_quad(g, area.m_left + p.m_pen + g.m_bitmap.m_left, baseline - g.m_bitmap.m_top, area, colour, vertices);
        }
        // The flush stands before the && so that it runs even when an earlier batch failed.
        ok = flush(vertices) && ok;
        saved.restore();
        return ok;
    }

    // The render and sampler states set here are the ones in the two k_saved lists. A state added
    // here must be added there too, or the draw leaves it changed.
    void set_draw_state()
    {
        d3d9::device& d = *m_device;
        d.set_render_state(render_state::k_alpha_blend_enable, 1);
        d.set_render_state(render_state::k_src_blend, value(d3d9::blend::k_src_alpha));
        d.set_render_state(render_state::k_dest_blend, value(d3d9::blend::k_inv_src_alpha));
        d.set_render_state(render_state::k_blend_op, value(d3d9::blend_op::k_add));
        d.set_render_state(render_state::k_separate_alpha_blend_enable, 0);
        d.set_render_state(render_state::k_alpha_test_enable, 0);
        d.set_render_state(render_state::k_z_enable, 0);
        d.set_render_state(render_state::k_z_write_enable, 0);
        d.set_render_state(render_state::k_cull_mode, value(d3d9::cull::k_none));
        d.set_render_state(render_state::k_fill_mode, value(d3d9::fill_mode::k_solid));
        // Writes all four channels, whatever mask was set before.
        d.set_render_state(render_state::k_color_write_enable, 0xF);
        d.set_render_state(render_state::k_stencil_enable, 0);
        d.set_render_state(render_state::k_fog_enable, 0);
        d.set_sampler_state(0, sampler_state::k_address_u, value(d3d9::texture_address::k_clamp));
        d.set_sampler_state(0, sampler_state::k_address_v, value(d3d9::texture_address::k_clamp));
        // One texel a pixel: point sampling keeps the glyphs as FreeType drew them.
        d.set_sampler_state(0, sampler_state::k_min_filter, value(d3d9::texture_filter::k_point));
        d.set_sampler_state(0, sampler_state::k_mag_filter, value(d3d9::texture_filter::k_point));
        d.set_sampler_state(0, sampler_state::k_mip_filter, value(d3d9::texture_filter::k_none));
        d.set_texture(0, m_texture);
        d.set_fvf(k_font_fvf);
    }

    // Holds the device's state from construction until restore() is called. The destructor does
    // not restore; it releases the references that get_texture and get_vertex_declaration handed
    // out.
    class saved_state {
    public:
        explicit saved_state(d3d9::device& d) : m_device(d)
        {
            for (std::size_t i = 0; i < std::size(k_saved_render_states); ++i)
                d.get_render_state(k_saved_render_states[i], m_render[i]);
            for (std::size_t i = 0; i < std::size(k_saved_sampler_states); ++i)
                d.get_sampler_state(0, k_saved_sampler_states[i], m_sampler[i]);
            d.get_texture(0, &m_texture);
            d.get_fvf(m_fvf);
            d.get_vertex_declaration(&m_declaration);
        }
        ~saved_state()
        {
            if (m_texture)
                m_texture->release();
            if (m_declaration)
                m_declaration->release();
        }
        // A copy would release the same two references a second time.
        saved_state(const saved_state&) = delete;
        saved_state& operator=(const saved_state&) = delete;

        void restore()
        {
            for (std::size_t i = 0; i < std::size(k_saved_render_states); ++i)
                m_device.set_render_state(k_saved_render_states[i], m_render[i]);
            for (std::size_t i = 0; i < std::size(k_saved_sampler_states); ++i)
                m_device.set_sampler_state(0, k_saved_sampler_states[i], m_sampler[i]);
            // A null texture is put back as well, which unbinds the glyph texture.
            m_device.set_texture(0, m_texture);
            // The last of the two calls decides the layout, so the one in use goes last.
            if (m_declaration)
                m_device.set_vertex_declaration(m_declaration);
            else
                m_device.set_fvf(m_fvf);
        }

    private:
        d3d9::device& m_device;
        std::uint32_t m_render[std::size(k_saved_render_states)] = {};
        std::uint32_t m_sampler[std::size(k_saved_sampler_states)] = {};
        d3d9::base_texture* m_texture = nullptr;
        std::uint32_t m_fvf = 0;
        d3d9::vertex_declaration* m_declaration = nullptr;
    };

    d3d9::device* m_device;
    font_desc_w m_desc;
    std::unique_ptr<font_face> m_face;
    // Entries are never erased, which the pointers in placed_glyph rely on.
    std::unordered_map<char32_t, cached_glyph> m_glyphs;
    d3d9::texture* m_texture = nullptr;
    std::int32_t m_edge = 0;
    // What the texture holds, A8R8G8B8: white with the coverage as alpha.
    std::vector<std::uint32_t> m_texels;
    // Starts true so that the first flush fills the new texture, whose contents are undefined
    // until then.
    bool m_dirty = true;
    // Where the next glyph goes: x within the current shelf, then the shelf's top and its height
    // so far.
    std::int32_t m_shelf_x = 0;
    std::int32_t m_shelf_y = 0;
    std::int32_t m_shelf_height = 0;
};

}  // namespace

hresult create_font_indirect(d3d9::device* device, const font_desc_w& desc, font** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    // Both signs of the height are accepted, up to the same limit; zero is refused.
    if (!device || desc.m_height == 0 || desc.m_height > k_max_font_height || desc.m_height < -k_max_font_height)
        return d3d9::k_err_invalid_call;
    // The search stops at the end of the array, so a name that fills it without a NUL is still
    // read within bounds.
    const std::size_t name_length = std::find(desc.m_face_name, desc.m_face_name + k_lf_facesize, L'\0') - desc.m_face_name;
    std::unique_ptr<font_face> face =
        font_face::open(std::wstring(desc.m_face_name, name_length), desc.m_height, desc.m_weight, desc.m_italic);
    if (!face)
        return d3d9::k_e_fail;
    auto* f = new device_font(device, desc, std::move(face));
    // Creates the glyph texture now, so a caller that gets a font can draw at once.
    const hresult hr = f->on_reset_device();
    if (d3d9::failed(hr)) {
        // Releasing the font also gives back its device reference, and *out stays null.
        f->release();
        return hr;
    }
    *out = f;
    return d3d9::k_ok;
}

}  // namespace d3dx
