/*
 * Compiles effect text holding GLSL shaders, draws with it on an offscreen OpenGL-backed device
 * and compares single pixels of the back buffer. A test makes its effects through the fixture,
 * sets parameters, draws inside a pass and reads the frame back. The fixture owns the effects,
 * textures and pool it is given and releases them before the device goes. Parameters changed
 * inside an open pass need commit_changes before the next draw.
 */
#include <gtest/gtest.h>


#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/maths.h"
#include "tests/platform/d3d9/gl_test_device.h"

namespace {

using namespace d3d9;

// Width and height of the back buffer. Clip space is two units across, so one clip unit is 32
// pixels; the sampled coordinates in the tests follow from that.
constexpr int k_size = 64;

// Include files from memory.
class memory_include final : public d3dx::include {
public:
    // Maps the name in an #include to its text. open hands out pointers into these strings, so an
    // entry must not change while an effect is being compiled, and close has nothing to free.
    std::map<std::string, std::string> m_files;

    // An unknown name fails and leaves both outputs untouched.
    hresult open(d3dx::include_type, const char* name, const void*, const void** data, std::uint32_t* bytes) override
    {
        const auto found = m_files.find(name);
        if (found == m_files.end())
            return k_err_not_found;
        *data = found->second.data();
        *bytes = static_cast<std::uint32_t>(found->second.size());
        return k_ok;
    }
    hresult close(const void*) override { return k_ok; }
};

// The shared keyword is what lets effects made with one pool see the same view-projection matrix.
const char* const k_common_fxh = R"(shared float4x4 matrix_view_projection;
)";

// A quad placed by a world matrix, a matrix array and the shared view-projection,
// moved by register c0, textured and tinted; a second technique draws the tint alone.
const char* const k_quad_fx = R"(#include "common.fxh"
float4x4 matrix_world;
float4x4 bones[2];
float4   tint = {1, 1, 1, 1};
float4   screen_params : register(c0);
texture  tex_0;
sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Point; MagFilter = Point; MipFilter = None;
                                 AddressU = Clamp; AddressV = Clamp; };

glsl_vertex vs_quad {
  out vec2 v_uv;
  void main() {
    v_uv = in_texcoord0;
    gl_Position = matrix_view_projection * (bones[1] * (matrix_world * vec4(in_position, 1.0)));
    gl_Position.xy += screen_params.xy;
  }
}
glsl_fragment ps_textured {
  in vec2 v_uv;
  void main() { out_color = texture(s_tex0, v_uv) * tint; }
}
glsl_fragment ps_flat { void main() { out_color = tint; } }

technique textured {
  pass p0 { ZEnable = false; CullMode = None; VertexShader = vs_quad; PixelShader = ps_textured; }
}
technique flat {
  pass p0 { ZEnable = false; CullMode = None; ColorWriteEnable = 3; VertexShader = vs_quad; PixelShader = ps_flat; }
}
)";

// Must match k_fvf_xyz with one texture set: 12 bytes of position and 8 of coordinates. Its size
// is passed as the stride.
struct quad_vertex {
    float x, y, z;
    float u, v;
};

// The unit square, texture row 0 at its top.
const quad_vertex k_unit_quad[4] = {{0, 0, 0.5f, 0, 1}, {0, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {1, 0, 0.5f, 1, 1}};

// Must match k_fvf_xyzrhw with a diffuse colour: 16 bytes of position in pixels, then the colour.
struct screen_vertex {
    float x, y, z, rhw;
    std::uint32_t diffuse;
};

// Compares channel by channel with a tolerance of 1, because a tint of 0.5 falls between 127 and
// 128 and may round either way. Bytes are separated before subtracting, so no channel borrows from
// its neighbour.
bool near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    return true;
}

// Effects drawing on the real back-end, offscreen; every frame is saved as a PNG.
class effect_gl_test : public d3d9_test::gl_test_fixture {
protected:
    void SetUp() override
    {
        // A failed assertion inside open returns from open alone; the wrapper stops SetUp too,
        // before it uses a device that may not exist.
        ASSERT_NO_FATAL_FAILURE(open(k_size, k_size));
        // The test vertices carry no normals, so draws through the fixed pipeline need lighting
        // off.
        m_device->set_render_state(render_state::k_lighting, 0);
        m_include.m_files["common.fxh"] = k_common_fxh;
    }

    // Effects, textures and the pool are released while the device still exists; the base fixture
    // comes last.
    void TearDown() override
    {
        for (d3dx::effect* e : m_effects)
            e->release();
        for (base_texture* t : m_textures)
            t->release();
        if (m_pool)
            m_pool->release();
        gl_test_fixture::TearDown();
    }

    // Compiles the text and keeps the effect for TearDown, so callers must not release it. On
    // failure it returns null and the compiler's message joins the test output.
    d3dx::effect* make(const char* text, d3dx::effect_pool* pool = nullptr)
    {
        d3dx::effect* e = nullptr;
        d3dx::buffer* errors = nullptr;
        EXPECT_EQ(d3dx::create_effect(m_device, text, static_cast<std::uint32_t>(std::strlen(text)), nullptr,
                                      &m_include, 0, pool, &e, &errors),
                  k_ok)
            << (errors ? static_cast<const char*>(errors->get_buffer_pointer()) : "");
        if (errors)
            errors->release();
        if (e)
            m_effects.push_back(e);
        return e;
    }

    // A managed 2 x 2 texture: red, green / blue, white.
    texture* quadrants()
    {
        // The reference goes to m_textures, so callers just borrow the returned pointer.
        texture* t = nullptr;
        EXPECT_EQ(m_device->create_texture(2, 2, 1, 0, format::k_a8r8g8b8, pool::k_managed, &t), k_ok);
        locked_rect lr;
        EXPECT_EQ(t->lock_rect(0, lr, nullptr, 0), k_ok);
        const std::uint32_t rows[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
        // Copied row by row, since the pitch may be larger than the 8 bytes a row holds.
        for (int y = 0; y < 2; ++y)
            std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch, rows[y], sizeof rows[y]);
        t->unlock_rect(0);
        m_textures.push_back(t);
        return t;
    }

    // The unit quad scaled to w x h clip units with its lower-left corner at (x, y).
    static d3dx::matrix place(float x, float y, float w, float h)
    {
        // Vectors multiply from the left, so the scaling acts first and the corner lands at (x, y)
        // unscaled. place(-1, -0.5, 1, 1) covers pixels 0 to 31 across and 16 to 47 down.
        return d3dx::matrix_scaling(w, h, 1) * d3dx::matrix_translation(x, y, 0);
    }

    void draw_quad()
    {
        m_device->set_fvf(k_fvf_xyz | fvf_tex(1));
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, k_unit_quad, sizeof(quad_vertex)),
                  k_ok);
    }

    // A plain draw through the device's own program: a pre-transformed square.
    void draw_plain(float left, float top, float edge, std::uint32_t colour)
    {
        // Positions are already in pixels from the top left, so neither transforms nor an effect's
        // matrices apply to them.
        const screen_vertex v[4] = {{left, top, 0.5f, 1, colour},
                                    {left + edge, top, 0.5f, 1, colour},
                                    {left + edge, top + edge, 0.5f, 1, colour},
                                    {left, top + edge, 0.5f, 1, colour}};
        m_device->set_fvf(k_fvf_xyzrhw | k_fvf_diffuse);
        ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, v, sizeof(screen_vertex)), k_ok);
    }

    // One pass of the effect's current technique around `draw`.
    template <class F>
    void run_pass(d3dx::effect* e, F draw)
    {
        // For techniques with exactly one pass. Begin, begin_pass, end_pass and end must nest in
        // this order. A failed assertion in draw returns from draw alone, so the pass is still
        // closed afterwards.
        std::uint32_t passes = 0;
        ASSERT_EQ(e->begin(&passes, 0), k_ok);
        ASSERT_EQ(passes, 1u);
        ASSERT_EQ(e->begin_pass(0), k_ok);
        draw();
        ASSERT_EQ(e->end_pass(), k_ok);
        ASSERT_EQ(e->end(), k_ok);
    }

    void set_common(d3dx::effect* e)
    {
        // The shader multiplies by bones[1], so the identity has to be in the second slot.
        const d3dx::matrix bones[2] = {d3dx::matrix(), d3dx::matrix_identity()};
        ASSERT_EQ(e->set_matrix_array("bones", bones, 2), k_ok);
        ASSERT_EQ(e->set_matrix("matrix_view_projection", d3dx::matrix_identity()), k_ok);
    }

    // The back buffer as ARGB, row 0 at the top, also written as a PNG to look at.
    std::vector<std::uint32_t> read_back(const char* png_name)
    {
        std::vector<std::uint32_t> out = read_back_buffer();
        d3d9_test::save_png(out, k_size, k_size, png_name);
        return out;
    }

    std::uint32_t at(const std::vector<std::uint32_t>& px, int x, int y) const
    {
        // Alpha is forced to opaque, so comparisons look at colour alone whatever alpha the draw
        // wrote.
        return px[static_cast<std::size_t>(y * k_size + x)] | 0xFF000000u;
    }

    memory_include m_include;
    // Stays null unless a test creates a pool, which it must do before making the effects that
    // join it.
    d3dx::effect_pool* m_pool = nullptr;
    std::vector<d3dx::effect*> m_effects;
    std::vector<base_texture*> m_textures;
};

TEST_F(effect_gl_test, a_textured_quad_follows_its_matrices_tint_and_register)
{
    d3dx::effect* e = make(k_quad_fx);
    ASSERT_NE(e, nullptr);
    d3dx::handle valid = nullptr;
    // A null handle starts the search at the first technique, which is the textured one.
    ASSERT_EQ(e->find_next_valid_technique(nullptr, &valid), k_ok);
    EXPECT_EQ(valid, e->get_technique_by_name("textured"));
    set_common(e);
    ASSERT_EQ(e->set_matrix("matrix_world", place(-1, -0.5f, 1, 1)), k_ok);
    ASSERT_EQ(e->set_texture("tex_0", quadrants()), k_ok);

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    run_pass(e, [&] {
        draw_quad();
        // The caller's register write stands; the tint set inside the pass arrives
        // with CommitChanges.
        const float shift[4] = {1, 0, 0, 0};
        // Writes c0, the register bound to screen_params, which the shader adds to the clip
        // position. One unit moves the second quad 32 pixels right, into the other half.
        m_device->set_vertex_shader_constant_f(0, shift, 1);
        ASSERT_EQ(e->set_vector("tint", d3dx::vector4(1, 0.5f, 0, 1)), k_ok);
        ASSERT_EQ(e->commit_changes(), k_ok);
        draw_quad();
    });
    m_device->end_scene();

    const std::vector<std::uint32_t> px = read_back("effect_gl_quad.png");
    // Left half: the texture as it is, row 0 at the top.
    EXPECT_EQ(at(px, 8, 24), 0xFFFF0000u);
    EXPECT_EQ(at(px, 24, 24), 0xFF00FF00u);
    EXPECT_EQ(at(px, 8, 40), 0xFF0000FFu);
    EXPECT_EQ(at(px, 24, 40), 0xFFFFFFFFu);
    // Right half: moved by c0, tinted.
    EXPECT_EQ(at(px, 40, 24), 0xFFFF0000u);
    // The green texel times the tint (1, 0.5, 0) is half green. At (40, 40) the blue texel meets a
    // zero and turns black, and white at (56, 40) becomes the tint itself.
    EXPECT_TRUE(near(at(px, 56, 24), 0xFF008000u)) << std::hex << at(px, 56, 24);
    EXPECT_EQ(at(px, 40, 40), 0xFF000000u);
    EXPECT_TRUE(near(at(px, 56, 40), 0xFFFF8000u)) << std::hex << at(px, 56, 40);
    // Nothing outside the quads.
    EXPECT_EQ(at(px, 32, 8), 0xFF000000u);
    EXPECT_EQ(at(px, 32, 56), 0xFF000000u);
}

TEST_F(effect_gl_test, techniques_switch_and_a_pool_shares_its_parameters_between_effects)
{
    ASSERT_EQ(d3dx::create_effect_pool(&m_pool), k_ok);
    d3dx::effect* a = make(k_quad_fx, m_pool);
    d3dx::effect* b = make(k_quad_fx, m_pool);
    ASSERT_TRUE(a && b);
    set_common(a);
    set_common(b);
    // Only the view-projection is declared shared, so the texture, world matrix and tint are set
    // on the effect that draws with them. Effect a keeps the white tint its text gives as default.
    ASSERT_EQ(a->set_texture("tex_0", quadrants()), k_ok);
    ASSERT_EQ(a->set_matrix("matrix_world", place(-1, 0, 1, 1)), k_ok);
    ASSERT_EQ(b->set_matrix("matrix_world", place(-1, 0, 1, 1)), k_ok);
    ASSERT_EQ(b->set_vector("tint", d3dx::vector4(1, 1, 1, 1)), k_ok);
    ASSERT_EQ(b->set_technique(b->get_technique_by_name("flat")), k_ok);

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    run_pass(a, [&] { draw_quad(); });  // top left, textured
    // Moving the shared view-projection through b moves a's quad as well.
    ASSERT_EQ(b->set_matrix("matrix_view_projection", d3dx::matrix_translation(1, -1, 0)), k_ok);
    run_pass(b, [&] { draw_quad(); });  // bottom right, flat, red and green only
    run_pass(a, [&] { draw_quad(); });  // bottom right over it, textured
    ASSERT_EQ(a->set_technique(a->get_technique_by_name("flat")), k_ok);
    ASSERT_EQ(a->set_matrix("matrix_view_projection", d3dx::matrix_translation(1, 0, 0)), k_ok);
    run_pass(a, [&] { draw_quad(); });  // top right, flat white without blue
    m_device->end_scene();

    const std::vector<std::uint32_t> px = read_back("effect_gl_pool.png");
    EXPECT_EQ(at(px, 8, 8), 0xFFFF0000u);
    EXPECT_EQ(at(px, 24, 24), 0xFFFFFFFFu);
    EXPECT_EQ(at(px, 40, 40), 0xFFFF0000u);
    // White here needs the blue channel, so the write mask of 3 set by b's pass was gone when a
    // drew over the same place.
    EXPECT_EQ(at(px, 56, 56), 0xFFFFFFFFu);
    // White without blue over the black clear. The top-right texels (40, 8) and (56, 24) match
    // because the flat technique ignores the texture.
    EXPECT_EQ(at(px, 40, 8), 0xFFFFFF00u);
    EXPECT_EQ(at(px, 56, 24), 0xFFFFFF00u);
    EXPECT_EQ(at(px, 8, 40), 0xFF000000u);
}

TEST_F(effect_gl_test, a_plain_draw_after_end_looks_as_before_the_effect)
{
    d3dx::effect* e = make(k_quad_fx);
    ASSERT_NE(e, nullptr);
    set_common(e);
    ASSERT_EQ(e->set_technique(e->get_technique_by_name("flat")), k_ok);
    // Two clip units each way from the lower-left corner cover the whole screen.
    ASSERT_EQ(e->set_matrix("matrix_world", place(-1, -1, 2, 2)), k_ok);
    ASSERT_EQ(e->set_vector("tint", d3dx::vector4(0, 0, 1, 1)), k_ok);

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    draw_plain(4, 4, 16, 0xFF40C0E0u);
    // The whole screen in the tint, blue masked out by the pass's ColorWriteEnable.
    run_pass(e, [&] { draw_quad(); });
    draw_plain(36, 36, 16, 0xFF40C0E0u);
    m_device->end_scene();

    const std::vector<std::uint32_t> px = read_back("effect_gl_restore.png");
    // The pass writes red and green, both zero in this tint, and leaves blue alone: 0x40C0E0 turns
    // into 0x0000E0.
    EXPECT_EQ(at(px, 12, 12), 0xFF0000E0u) << "the pass drew over the first square with blue masked";
    EXPECT_EQ(at(px, 30, 30), 0xFF000000u);
    EXPECT_EQ(at(px, 44, 44), 0xFF40C0E0u) << "the later draw has its own program and every channel";
    std::uint32_t write_mask = 0;
    m_device->get_render_state(render_state::k_color_write_enable, write_mask);
    // The mask is back to four channels after end, without the test setting it.
    EXPECT_EQ(write_mask, 0xFu);
}

TEST_F(effect_gl_test, a_cube_texture_is_sampled_by_direction)
{
    const char* const text = R"(
texturecube env;
float3 direction;
samplerCUBE s_env = sampler_state { Texture = <env>; MinFilter = Point; MagFilter = Point; MipFilter = None; };
glsl_vertex vs { void main() { gl_Position = vec4(in_position, 1.0); } }
glsl_fragment ps { void main() { out_color = texture(s_env, direction); } }
technique t { pass p { ZEnable = false; CullMode = None; VertexShader = vs; PixelShader = ps; } }
)";
    d3dx::effect* e = make(text);
    ASSERT_NE(e, nullptr);
    cube_texture* cube = nullptr;
    ASSERT_EQ(m_device->create_cube_texture(4, 1, 0, format::k_a8r8g8b8, pool::k_managed, &cube), k_ok);
    m_textures.push_back(cube);
    // One distinct colour per face, in the order of the cube_face values, so a swapped face shows
    // up as another face's colour.
    const std::uint32_t colours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};
    for (std::uint32_t face = 0; face < 6; ++face) {
        locked_rect lr;
        ASSERT_EQ(cube->lock_rect(static_cast<cube_face>(face), 0, lr, nullptr, 0), k_ok);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<std::uint8_t*>(lr.m_bits) + y * lr.m_pitch + x * 4, &colours[face], 4);
        cube->unlock_rect(static_cast<cube_face>(face), 0);
    }
    ASSERT_EQ(e->set_texture("env", cube), k_ok);
    // Entry i points at face i: plus and minus x, then y, then z. The parameter is a float3, so
    // the fourth component goes unused.
    const d3dx::vector4 directions[6] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0},
                                         {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    run_pass(e, [&] {
        // Six strips across the screen, one per face, the direction set for each.
        for (int face = 0; face < 6; ++face) {
            // A strip is a third of a clip unit wide, 64 / 6 or about 10.7 pixels.
            const float left = -1.0f + face / 3.0f;
            const quad_vertex strip[4] = {{left, -1, 0.5f, 0, 0},
                                          {left, 1, 0.5f, 0, 0},
                                          {left + 1 / 3.0f, 1, 0.5f, 0, 0},
                                          {left + 1 / 3.0f, -1, 0.5f, 0, 0}};
            ASSERT_EQ(e->set_vector("direction", directions[face]), k_ok);
            // The pass is already open, so without this the strip would be drawn with the
            // direction committed before it.
            ASSERT_EQ(e->commit_changes(), k_ok);
            m_device->set_fvf(k_fvf_xyz | fvf_tex(1));
            ASSERT_EQ(m_device->draw_primitive_up(primitive_type::k_triangle_fan, 2, strip, sizeof(quad_vertex)),
                      k_ok);
        }
    });
    m_device->end_scene();

    const std::vector<std::uint32_t> px = read_back("effect_gl_cube.png");
    // Samples 5 pixels into a strip, near its middle: columns 5, 15, 26, 37, 47 and 58.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(at(px, face * k_size / 6 + 5, 32), colours[face]) << "face " << face;
}

TEST_F(effect_gl_test, a_pass_without_shaders_runs_stage_0_with_the_texture_factor)
{
    const char* const text = R"(
technique t {
  pass factor { ZEnable = false; CullMode = None; VertexShader = 0; PixelShader = 0; TextureFactor = 0xff2080c0;
                ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor; AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor; }
  pass modulated { ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = 0x13; }  // TFactor, complemented
}
)";
    d3dx::effect* e = make(text);
    ASSERT_NE(e, nullptr);
    texture* tex = quadrants();
    // With no vertex shader the device's own transforms place the quad, not effect parameters.
    m_device->set_transform(transform_state::k_world, place(-1, 0, 1, 1));
    m_device->set_transform(transform_state::k_view, d3dx::matrix_identity());
    m_device->set_transform(transform_state::k_projection, d3dx::matrix_identity());
    // Point filtering keeps the four texels as flat quadrants instead of blending them. The effect
    // sets no sampler state here, so the test must.
    m_device->set_sampler_state(0, sampler_state::k_min_filter, static_cast<std::uint32_t>(texture_filter::k_point));
    m_device->set_sampler_state(0, sampler_state::k_mag_filter, static_cast<std::uint32_t>(texture_filter::k_point));

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    // The technique has two passes, so run_pass, which insists on one, cannot be used.
    std::uint32_t passes = 0;
    ASSERT_EQ(e->begin(&passes, 0), k_ok);
    ASSERT_EQ(passes, 2u);
    ASSERT_EQ(e->begin_pass(0), k_ok);
    draw_quad();  // top left in the factor
    ASSERT_EQ(e->end_pass(), k_ok);
    // Set between the passes: the first one draws in the factor alone, while the second reads this
    // texture from stage 0.
    m_device->set_texture(0, tex);
    m_device->set_transform(transform_state::k_world, place(0, -1, 1, 1));
    ASSERT_EQ(e->begin_pass(1), k_ok);
    draw_quad();  // bottom right: texture x (1 - factor)
    ASSERT_EQ(e->end_pass(), k_ok);
    ASSERT_EQ(e->end(), k_ok);
    m_device->end_scene();
    m_device->set_texture(0, nullptr);

    const std::vector<std::uint32_t> px = read_back("effect_gl_fixed.png");
    EXPECT_EQ(at(px, 16, 16), 0xFF2080C0u);
    // The second pass does not set the factor and uses the one the first pass left. Its complement
    // is DF, 7F, 3F, and each texel keeps the channels it has: red gives DF0000, white gives
    // DF7F3F.
    EXPECT_TRUE(near(at(px, 40, 40), 0xFFDF0000u)) << std::hex << at(px, 40, 40);
    EXPECT_TRUE(near(at(px, 56, 40), 0xFF007F00u)) << std::hex << at(px, 56, 40);
    EXPECT_TRUE(near(at(px, 40, 56), 0xFF00003Fu)) << std::hex << at(px, 40, 56);
    EXPECT_TRUE(near(at(px, 56, 56), 0xFFDF7F3Fu)) << std::hex << at(px, 56, 56);
    EXPECT_EQ(at(px, 8, 56), 0xFF000000u);
}

TEST_F(effect_gl_test, programs_survive_a_reset_and_an_effect_outlives_its_window)
{
    d3dx::effect* e = make(k_quad_fx);
    ASSERT_NE(e, nullptr);
    set_common(e);
    ASSERT_EQ(e->set_technique(e->get_technique_by_name("flat")), k_ok);
    ASSERT_EQ(e->set_matrix("matrix_world", place(-1, -1, 2, 2)), k_ok);
    ASSERT_EQ(e->set_vector("tint", d3dx::vector4(1, 0.5f, 0, 1)), k_ok);
    // The effect must be told before the reset and again after it. Its parameters and technique
    // are not set again afterwards, so the frame below shows they survived.
    ASSERT_EQ(e->on_lost_device(), k_ok);
    // The size is left unset, so the reset takes it from the window again.
    present_parameters p;
    p.m_windowed = true;
    p.m_swap_effect = swap_effect::k_discard;
    p.m_presentation_interval = k_present_interval_immediate;
    ASSERT_EQ(m_device->reset(p), k_ok);
    ASSERT_EQ(e->on_reset_device(), k_ok);
    // The reset put render states back to their defaults, including the lighting SetUp had turned
    // off.
    m_device->set_render_state(render_state::k_lighting, 0);

    m_device->clear(0, nullptr, k_clear_target, 0xFF000000u, 1.0f, 0);
    m_device->begin_scene();
    run_pass(e, [&] { draw_quad(); });
    m_device->end_scene();
    const std::vector<std::uint32_t> px = read_back("effect_gl_reset.png");
    EXPECT_TRUE(near(at(px, 32, 32), 0xFFFF8000u)) << std::hex << at(px, 32, 32);

    // The window takes the context and the programs with it; the effect still goes safely.
    std::uint32_t passes = 0;
    // The pass is left open on purpose while the window goes, so end_pass and end have to put
    // state back with no context to draw in, and still report success.
    ASSERT_EQ(e->begin(&passes, 0), k_ok);
    ASSERT_EQ(e->begin_pass(0), k_ok);
    m_window.reset();
    EXPECT_EQ(e->end_pass(), k_ok);
    EXPECT_EQ(e->end(), k_ok);
    // Emptied before the release, or TearDown would release the same effect a second time.
    m_effects.clear();
    EXPECT_EQ(e->release(), 0u);
}

}  // namespace
