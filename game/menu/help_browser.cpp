/*
 * Pages through the members of one property tree and turns the current member's elements into text
 * and animated meshes. The constructor loads the tree once and finds the first shown page; step()
 * then moves an iterator over the ordered members, with skip_hidden() settling it on a shown one.
 * draw() reads the current page afresh on each call, so nothing parsed is cached between frames.
 * Both iterators point into the tree the browser owns and may equal its end, which the readers
 * test before dereferencing.
 */
#include "game/menu/help_browser.h"

#include "engine/core/paths.h"
#include "engine/core/props_parser.h"
#include "engine/core/props_reader.h"
#include "engine/core/string_table.h"
#include "engine/render/font_desc.h"
#include "engine/render/material.h"
#include "engine/render/packed_colour.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_text.h"
#include "game/ui/screen_layout.h"
#include "game/ui/ui_context.h"

#include <array>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// An empty name counts as shown; the test also keeps front() from being called on an empty string,
// which is undefined.
bool hidden(const std::wstring& name)
{
    return !name.empty() && name.front() == L'_';
}

std::unique_ptr<vask::props::composite> load_help_file()
{
    // A loader exception and a null result both end in the same runtime_error, so a caller has one
    // failure to handle and the constructor may dereference the tree unchecked.
    std::unique_ptr<vask::props::composite> tree;
    try {
        tree = vask::props::load_stream(vask::config_folder + L"help_section.sp");
    } catch (const std::exception&) {
        tree.reset();
    }
    if (!tree)
        throw std::runtime_error("Failed to load help_section configuration");
    return tree;
}

}  // namespace

// Members initialise in declaration order, so m_tree must stay declared before the two iterators
// taken from it. The forward skip doesn't read m_first, which is why it can run before m_first
// gets its final value: the first shown page, or the end if there is none.
help_browser::help_browser(vask::material_manager& materials, vask::resource_cache<vask::skin_model>& models,
                           vask::texture_cache_base& textures, ui_context& ui, vask::time_stamp start)
    : m_tree(load_help_file()),
      m_current(m_tree->begin()),
      m_first(m_tree->begin()),
      m_materials(&materials),
      m_models(&models),
      m_textures(&textures),
      m_ui(&ui),
      m_start(start)
{
    skip_hidden(true);
    m_first = m_current;
}

void help_browser::skip_hidden(bool forward)
{
    // The end stops the loop before the name is read. Going backward, the iterator must not be
    // decremented at begin().
    while (m_current != m_tree->end() && hidden(m_current->first)) {
        if (forward) {
            ++m_current;
        } else if (m_current == m_tree->begin()) {
            // Only hidden members lie before: the first shown page is the way out.
            m_current = m_first;
            return;
        } else {
            --m_current;
        }
    }
}

void help_browser::step(std::int32_t n)
{
    // n counts hidden members too. With pages a, _b, c, step(1) from a lands on _b and is carried
    // on to c; step(2) reaches c as well.
    if (n > 0) {
        for (std::int32_t i = 0; i < n && m_current != m_tree->end(); ++i)
            ++m_current;
        skip_hidden(true);
        return;
    }
    // Stopping at m_first keeps leading hidden members out of reach. It also covers a tree with no
    // shown page, where both iterators are the end and nothing is decremented.
    for (std::int32_t i = 0; i < -n && m_current != m_first; ++i)
        --m_current;
    skip_hidden(false);
}

bool help_browser::at_last() const
{
    // The end is tested first because std::next() of the end iterator is undefined.
    return m_current == m_tree->end() || std::next(m_current) == m_tree->end();
}

std::wstring help_browser::current_name() const
{
    return m_current == m_tree->end() ? std::wstring() : m_current->first;
}

void help_browser::draw(const vask::screen_layout& layout, vask::time_stamp now, vask::igui::context& gui) const
{
    if (m_current == m_tree->end())
        return;
    const vask::props::composite* page = m_current->second.composite_value();
    // This covers the viewport before the composite test, so a member that is a plain value still
    // gets it and then shows no elements.
    vask::igui::draw_custom(gui, {0, 0, gui.viewport_width(), gui.viewport_height()}, m_ui->gui_effect());
    if (!page)
        return;
    const float time = static_cast<float>(vask::seconds_between(m_start, now));
    for (const auto& [name, value] : *page) {
        const vask::props::composite* element = value.composite_value();
        if (!element || name.empty())
            continue;
        // The first letter of an element's name picks its kind: t is text, s is a mesh, and
        // anything else is ignored, as are members that aren't composites.
        if (name.front() == L't')
            draw_text(*element, layout, gui);
        else if (name.front() == L's')
            draw_sprite(*element, layout, time, gui);
    }
}

void help_browser::draw_text(const vask::props::composite& element, const vask::screen_layout& layout,
                             vask::igui::context& gui) const
{
    std::array<int, 4> rect{};
    std::array<float, 4> colour{};
    int font_number = 0;
    float scale = 1.0f;
    bool shadow = true;
    bool center = false;
    bool right = false;
    std::wstring text_id;
    vask::props::reader(element)
        .read_rect(L"rect", rect, {0, 0, 200, 200})
        .read_color(L"color", colour, {1.0f, 1.0f, 1.0f, 1.0f})
        .read_int(L"font", font_number, 0)
        .read_float(L"fontscale", scale, 1.0f)
        .read_bool(L"shadow", shadow, true)
        .read_wstring(L"text_id", text_id, L"")
        .read_bool(L"center", center, false)
        .read_bool(L"right", right, false);

    // Any number other than 1 or 2 falls back to the text font.
    const vask::font_desc& font = font_number == 1   ? m_ui->title_font()
                                  : font_number == 2 ? m_ui->text_font2()
                                                     : m_ui->text_font();
    const std::wstring& text = vask::string_table::get(text_id);
    const vask::screen_point offset{-1, 1};

    // Centred text uses just the rect's x and y as its anchor, so width, height and "right" have
    // no effect here.
    if (center) {
        const vask::pixel_rect p = vask::screen_layout::scale_xywh(layout, rect[0], rect[1], 0, 0);
        if (shadow)
            vask::igui::draw_centered_shadow_text_scaled(gui, text, {p.m_x, p.m_y}, font, colour, offset, scale);
        else
            vask::igui::draw_centered_text_scaled(gui, text, {p.m_x, p.m_y}, font, colour, scale);
        return;
    }
    vask::pixel_rect r = vask::screen_layout::scale_xywh(layout, rect[0], rect[1], rect[2], rect[3]);
    // The rect's x is the right edge in this case: a scaled x of 800 and a text 120 wide start the
    // text at 680.
    if (right)
        r.m_x -= font.scaled_text_width_f(text.c_str(), vask::igui::make_text_scale(gui, font), text.size(), scale);
    if (shadow)
        vask::igui::draw_shadow_text_scaled(gui, offset, colour, r, text.c_str(), text.size(), font, scale);
    else
        vask::igui::draw_text_scaled(gui, font, r, text.c_str(), text.size(), vask::pack_colour(colour), scale);
}

void help_browser::draw_sprite(const vask::props::composite& element, const vask::screen_layout& layout, float time,
                               vask::igui::context& gui) const
{
    // The fallback position 512, 384 is the middle of the virtual screen. Only the position goes
    // through the layout; scale is passed on as it is read.
    std::array<int, 2> position{};
    float scale = 1.0f;
    bool blend = false;
    float alpha = 1.0f;
    std::wstring texture;
    std::wstring mesh;
    std::wstring material;
    vask::props::reader(element)
        .read_int2(L"position", position, {512, 384})
        .read_float(L"scale", scale, 1.0f)
        .read_bool(L"alphablend", blend, false)
        .read_float(L"alpha", alpha, 1.0f)
        .read_wstring(L"texture", texture, L"")
        .read_wstring(L"mesh", mesh, L"")
        .read_wstring(L"material", material, L"");

    const vask::pixel_rect p = vask::screen_layout::scale_xywh(layout, position[0], position[1], 0, 0);
    vask::igui::draw_mesh(gui, {p.m_x, p.m_y}, m_ui->camera(), scale, m_materials->get(material),
                          m_textures->get(texture, 0), m_models->get(mesh, 0), time, blend, alpha);
}
