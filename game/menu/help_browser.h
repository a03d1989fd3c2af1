#pragma once

// The help pages: "help_section.sp" holds one composite per page (members whose
// names begin with "_" are hidden), each with text and animated-model elements
// placed on the 1024 x 768 virtual screen. The browser keeps the current page,
// steps over the pages and draws the current one through the GUI.

#include "engine/core/props_tree.h"
#include "engine/core/resource_cache.h"
#include "engine/core/time.h"
#include "engine/render/texture_ref.h"

#include <cstdint>
#include <memory>

class ui_context;

namespace vask {
class material_manager;
class skin_model;
struct screen_layout;
namespace igui {
class context;
}
}  // namespace vask

class help_browser {
public:
    // Loads config_folder + "help_section.sp"; throws std::runtime_error "Failed to
    // load help_section configuration" when it gives nothing. start is the menu's
    // elapsed time; the models animate from it.
    help_browser(vask::material_manager& materials, vask::resource_cache<vask::skin_model>& models,
                 vask::texture_cache_base& textures, ui_context& ui, vask::time_stamp start);

    // n members forward (n > 0) or back, then past hidden members in the step's
    // direction (backward for 0). Never beyond the end nor before the first page.
    void step(std::int32_t n);

    // The current page is the first shown one: there is nothing to go back to.
    bool at_first() const { return m_current == m_first; }
    // The member after the current one is the end, or the current page is the end.
    bool at_last() const;
    // No page: the root has no shown member, or a forward step passed the last one.
    bool at_end() const { return m_current == m_tree->end(); }
    // The current member's name; empty at the end.
    std::wstring current_name() const;

    // Nothing at the end; else a depth reset over the viewport, then the page's
    // elements in name order.
    void draw(const vask::screen_layout& layout, vask::time_stamp now, vask::igui::context& gui) const;

private:
    using position = vask::props::composite::const_iterator;

    void skip_hidden(bool forward);
    void draw_text(const vask::props::composite& element, const vask::screen_layout& layout,
                   vask::igui::context& gui) const;
    void draw_sprite(const vask::props::composite& element, const vask::screen_layout& layout, float time,
                     vask::igui::context& gui) const;

    std::unique_ptr<vask::props::composite> m_tree;
    position m_current;
    position m_first;
    vask::material_manager* m_materials;
    vask::resource_cache<vask::skin_model>* m_models;
    vask::texture_cache_base* m_textures;
    ui_context* m_ui;
    vask::time_stamp m_start;
};
