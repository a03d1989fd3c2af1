// One interface pass of a 1024 x 768 page on the real back-end, offscreen: 24 text
// buttons, 8 toggles and 8 text fields (40 widgets) with 200 glyphs of text, run
// over one mouse move (an input pass and a drawing pass) and rendered. Mesa's
// software renderer is held to one thread so the pass runs on one core. The figure
// is the best of eight rounds of 200 passes. Alternate passes render the commands
// strictly in their queued order instead, one texture change a draw, for
// gui_pass_in_order_ms beside it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/app_window.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/quad_batch.h"
#include "game/ui/igui_context.h"
#include "game/ui/igui_text.h"
#include "game/ui/igui_widgets.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/win32/backend.h"
#include "tests/game/ui/igui_frame_helpers.h"

namespace {

using namespace vask;

// A round runs twice k_passes, alternating the two ways of rendering, so each way gets 200 passes
// per round.
constexpr int k_width = 1024;
constexpr int k_height = 768;
constexpr int k_passes = 200;
constexpr int k_rounds = 8;

// The pass leaves depth testing and depth writing off, so the order of the draws alone decides
// which sprite ends on top. The vertex shader scales pixel positions by screen_params.xy and
// shifts them by screen_params.zw into clip space.
const char k_effect[] =
    "float4 screen_params : register(c0);\n"
    "texture tex_0;\n"
    "sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Linear;\n"
    "                                 MipFilter = None; AddressU = Clamp; AddressV = Clamp; };\n"
    "glsl_vertex vs_batch {\n"
    "  out vec2 v_uv;\n  out vec4 v_color;\n"
    "  void main() { v_uv = in_texcoord0; v_color = in_color0;\n"
    "    gl_Position = vec4(in_position.x * screen_params.x + screen_params.z,\n"
    "                       in_position.y * screen_params.y + screen_params.w, 0.0, 1.0); }\n}\n"
    "glsl_fragment ps_batch {\n  in vec2 v_uv;\n  in vec4 v_color;\n"
    "  void main() { out_color = texture(s_tex0, v_uv) * v_color; }\n}\n"
    "technique t_gui { pass p0 { ZEnable = false; ZWriteEnable = false; CullMode = None;\n"
    "                            AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;\n"
    "                            VertexShader = vs_batch; PixelShader = ps_batch; } }\n";

// Plays the same command list as igui::render with the same begin, flush and end, so the two
// timings differ in how sprites are ordered and grouped, not in what is queued.
void render_in_order(igui::context& ui)
{
    ui.m_batch->begin();
    for (const igui::draw_command& c : ui.m_commands) {
        if (c.m_item) {
            // Sprites batched so far must reach the device before the item does, or the item would
            // be drawn beneath sprites queued ahead of it.
            ui.m_batch->flush();
            c.m_item->draw(ui.device());
        } else {
            ui.m_batch->add_quad(c.m_dest, c.m_texture, c.m_uv, c.m_colour);
        }
    }
    ui.m_batch->end();
}

// Returns 1 when the window, the device or the effect cannot be made, and 0 once both figures are
// printed.
int run_bench()
{
    win32::select_backend(win32::backend::k_real);
    app_window window;
    if (!window.create(nullptr, L"gui_pass_bench", k_width, k_height, false)) {
        std::fprintf(stderr, "no offscreen window\n");
        return 1;
    }
    window.set_client_size(k_width, k_height);
    d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
    dx9_device_factory factory(d3d);
    factory.set_mixed_allowed(true);
    factory.choose_behaviour_flags();
    factory.select_windowed();
    factory.select_depth_stencil();
    d3d9::device* d3d_device = factory.create_device(window.handle());
    if (!d3d_device) {
        std::fprintf(stderr, "no device\n");
        return 1;
    }
    {
        // This block ends before the raw device is released below, so the wrapper and the font
        // made from that device are destroyed while it still exists.
        dx9_device device(factory, d3d_device);
        effect_entry effect;
        d3dx::buffer* errors = nullptr;
        // The length leaves out the string's terminating zero.
        if (d3dx::create_effect(d3d_device, k_effect, sizeof k_effect - 1, nullptr, nullptr, 0, nullptr,
                                &effect.m_object, &errors) != d3d9::k_ok) {
            std::fprintf(stderr, "effect: %s\n", errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
            return 1;
        }
        testing::baked_font font(d3d_device, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 16, k_width,
                                 k_height);
        texture_entry solid;
        solid.m_object = testing::make_solid_texture(d3d_device, 0xFF4060A0u);
        {
            // The batch points to the effect entry and the context to the solid texture's entry,
            // so both live in a block that closes before those two objects are released.
            quad_batch batch(device, &effect);
            igui::context ui(batch, device);
            ui.m_caret_sprite = {&solid, {}};
            std::vector<std::wstring> fields(8, L"fieldtext0");
            bool values[8] = {true, false, true, false, true, false, true, false};
            const texture_ref sprite{&solid, {}};
            // Ids are handed out in call order from 1 to 40 and come out the same in each pass,
            // which is what lets the context's hot and active ids refer to the same widget later.
            // Zero is left free because run stores it for no widget. Button 5 lands in column 1,
            // row 1, at x 280 and y 80.
            const auto page = [&](igui::context& c) {
                std::int32_t id = 1;
                for (int i = 0; i < 24; ++i)
                    igui::text_button(c, id++, {40 + (i % 4) * 240, 40 + (i / 4) * 40, 200, 30}, L"Start", 5,
                                      *font.m_font, 0xFFFFFFFFu, 0xFFFFFF80u, 0xFF808080u);
                for (int i = 0; i < 8; ++i)
                    igui::toggle(c, id++, {40 + i * 60, 300, 24, 24}, values[i], sprite);
                for (int i = 0; i < 8; ++i)
                    igui::text_edit(c, id++, {40 + (i % 4) * 240, 360 + (i / 4) * 40, 200, 24}, fields[i],
                                    *font.m_font);
            };
            // The page's text: 24 x 5 + 8 x 10 = 200 characters (a button's label is
            // drawn twice, shadow and text).
            std::vector<double> rounds[2];
            time_stamp now = k_one_second;
            std::int32_t step = 1;
            // The extra first round warms things up; its totals are thrown away by the test on
            // round below.
            for (int round = 0; round < k_rounds + 1; ++round) {
                double total[2] = {0.0, 0.0};
                // Even passes use igui::render and odd ones the queued order. Interleaving them
                // exposes both to the same drift in machine speed.
                for (int pass = 0; pass < 2 * k_passes; ++pass) {
                    const int in_order = pass % 2;
                    d3d_device->clear(0, nullptr, d3d9::k_clear_target, 0xFF202830u, 1.0f, 0);
                    d3d_device->begin_scene();
                    // The direction turns on even passes only, so both passes of a pair get the
                    // same move. From a pointer at x 0 the first pair is clamped at 0, the next
                    // takes it to 300 and 600, and the one after back to 300 and 0.
                    if (in_order == 0)
                        step = -step;
                    // The clock covers begin_frame, run and the rendering. Clearing the target,
                    // ending the scene and presenting stay outside it.
                    const auto start = std::chrono::steady_clock::now();
                    igui::begin_frame(ui, now);
                    // With a single event, run applies the move and calls page once with drawing
                    // on. begin_frame has to come first, because it empties the list that this
                    // call fills.
                    igui::run(ui, {{igui::event::k_move, 300 * step, 7 * step, 0}}, page);
                    if (in_order)
                        render_in_order(ui);
                    else
                        igui::render(ui, true);
                    total[in_order] +=
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    d3d_device->end_scene();
                    d3d_device->present(nullptr, nullptr, nullptr, nullptr);
                    // Time advances a sixtieth of a second per pass, so the caret blinks as it
                    // would at 60 frames a second.
                    now += k_one_second / 60;
                }
                if (round > 0)
                    for (int k = 0; k < 2; ++k)
                        rounds[k].push_back(total[k] / k_passes);
            }
            // The smallest round mean is the one least disturbed by other work on the machine.
            std::printf("figure gui_pass_ms = %.4f ms\n", *std::min_element(rounds[0].begin(), rounds[0].end()));
            std::printf("figure gui_pass_in_order_ms = %.4f ms\n",
                        *std::min_element(rounds[1].begin(), rounds[1].end()));
        }
        solid.m_object->release();
        effect.m_object->release();
    }
    d3d_device->release();
    d3d->release();
    return 0;
}

}  // namespace

int main()
{
    // The last argument of 0 keeps a value already set in the environment. The variable has to be
    // in place before run_bench starts the renderer, which reads it when it creates its threads.
    setenv("LP_NUM_THREADS", "1", 0);
    return run_bench();
}
