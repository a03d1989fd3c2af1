/*
 * Plays a list of picture stages against time stamps supplied by the caller. Stages are read
 * first, start selects the first one, and then update moves the sequence on while draw shows the
 * current stage. The stage index and the fader link the two: update changes them, and draw takes
 * the picture from one and the strength of the covering colour from the other. The sequence is
 * over when the index reaches the number of stages.
 */
#include "engine/render/start_pics.h"

#include <algorithm>

#include "engine/core/log_channels.h"
#include "engine/core/props_reader.h"
#include "engine/render/com_ptr.h"
#include "engine/render/d3d_helpers.h"
#include "engine/render/dx9_device.h"
#include "engine/render/packed_colour.h"
#include "engine/render/screen_quads.h"
#include "platform/d3dx/effect.h"

namespace vask {

// The object stays registered with the device until its destructor runs, so the device must
// outlive it.
start_pics::start_pics(dx9_device& device, effect_entry* effect) : m_device(&device), m_effect(effect)
{
    m_device->add_resource(this);
}

start_pics::~start_pics()
{
    m_device->remove_resource(this);
}

void start_pics::read_config(const props::composite& config, texture_cache_base& textures)
{
    for (const auto& [key, member] : config) {
        const props::composite* section = member.composite_value();
        if (!section || (!key.empty() && key[0] == L'_'))
            continue;
        // A section may leave out any key: the defaults give one second for each length and a
        // picture filling the virtual screen. The type is read for the log line and is not stored
        // in the stage.
        pic_stage stage;
        int type = 0;
        std::wstring texture;
        props::reader r(*section);
        r.read_color(L"background_color", stage.m_background_colour, {0, 0, 0, 0})
            .read_color(L"fade_color", stage.m_fade_colour, {0, 0, 0, 0})
            .read_float(L"fadein_len", stage.m_fade_in, 1.0f)
            .read_float(L"fadeout_len", stage.m_fade_out, 1.0f)
            .read_float(L"show_len", stage.m_show, 1.0f)
            .read_int2(L"position", stage.m_position, {0, 0})
            .read_int2(L"size", stage.m_size, {1024, 768})
            .read_int(L"type", type, 0)
            .read_wstring(L"texture", texture, L"");
        stage.m_texture = textures.get(texture, 0);
        log_record(log_debug()) << "Added pic stage: len:" << stage.m_show << "; type: " << type << '\n';
        m_stages.push_back(stage);
    }
}

// Restarts from the first stage. With no stages the sequence counts as finished at once, since
// index 0 already equals the count, and start_stage must not be called because it would index an
// empty list.
void start_pics::start(time_stamp now)
{
    m_start = now;
    m_current = 0;
    if (!m_stages.empty())
        start_stage(now);
    m_seconds = 0.0f;
    m_fader.update(now);
}

// The fader is replaced with one using this stage's lengths, so nothing of the previous fade
// carries over. Direction false fades in, true fades out.
void start_pics::start_stage(time_stamp now)
{
    const pic_stage& stage = m_stages[m_current];
    m_fader = fade_timer(stage.m_fade_in, stage.m_fade_out);
    m_fader.set_direction(false, now);
    m_stage_start = now;
}

void start_pics::update(time_stamp now)
{
    // Past the last stage the index stays at the end, so the sequence stays finished.
    if (!finished()) {
        // Show time counts from the start of the fade-in, not from its end. With a fade-in of 1
        // and a show time of 3, the picture is fully visible for about 2 seconds; with a show time
        // of 0.5 it still completes its fade-in before leaving.
        if (m_fader.faded_in() && seconds_between(m_stage_start, now) >= m_stages[m_current].m_show) {
            m_fader.set_direction(true, now);
        } else if (m_fader.faded_out()) {
            ++m_current;
            if (!finished())
                start_stage(now);
        }
    }
    m_fader.update(now);
    m_seconds = static_cast<float>(seconds_between(m_start, now));
}

void start_pics::draw()
{
    if (finished())
        return;
    const pic_stage& stage = m_stages[m_current];
    d3d9::device* device = m_device->device();
    const d3d9::viewport& viewport = m_device->viewport();
    const auto width = static_cast<std::int32_t>(viewport.m_width);
    const auto height = static_cast<std::int32_t>(viewport.m_height);

    // The mask leaves any stencil flag out of the clear.
    device->clear(0, nullptr, get_clear_flags(*m_device) & (d3d9::k_clear_target | d3d9::k_clear_zbuffer),
                  pack_colour(stage.m_background_colour), 1.0f, 0);
    software_processing_scope processing(*m_device);
    const std::array<float, 4> screen = make_screen_params(viewport.m_width, viewport.m_height);
    m_effect->m_object->set_vector("screen_params", d3dx::vector4(screen[0], screen[1], screen[2], screen[3]));
    {
        technique_scope technique(m_effect, "only_texture");
        const com_ptr<d3d9::texture> picture = com_ptr<d3d9::texture>::share(stage.m_texture->m_object);
        m_effect->m_object->set_texture("tex_0", picture.get());
        // 64-bit products: a layout far outside the virtual screen must not overflow.
        const auto scale = [](int value, std::int32_t pixels, std::int64_t virtual_size) {
            // Multiplying before dividing keeps the precision, and the result is cut towards zero:
            // on a viewport 800 wide, 512 becomes 400 and 1023 becomes 799.
            return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * pixels / virtual_size);
        };
        const pixel_rect rect{scale(stage.m_position[0], width, 1024), scale(stage.m_position[1], height, 768),
                              scale(stage.m_size[0], width, 1024), scale(stage.m_size[1], height, 768)};
        for (effect_pass_scope passes(*m_effect); passes.more(); passes.next())
            draw_textured_rect(uv_rect{}, rect, device);
    }
    // The colour is drawn after the picture and over the whole viewport, so the background around
    // a smaller picture fades too.
    if (!m_fader.faded_in()) {
        technique_scope technique(m_effect, "only_color");
        // The cover is the inverse of the fade level: level 0.25 gives alpha 0.75, and level 0
        // hides the picture completely. The fade colour's own fourth component is not used.
        const float alpha = 1.0f - std::clamp(m_fader.level(), 0.0f, 1.0f);
        const d3dx::vector4 colour(stage.m_fade_colour[0], stage.m_fade_colour[1], stage.m_fade_colour[2], alpha);
        m_effect->m_object->set_vector("g_color0", colour);
        for (effect_pass_scope passes(*m_effect); passes.more(); passes.next())
            draw_rect({0, 0, width, height}, device);
    }
}

}  // namespace vask
