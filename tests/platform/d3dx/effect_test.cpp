/*
 * Tests the d3dx effect compiler and runtime through its public calls, against a real device
 * object made on a hidden-size 64 by 64 window. A fixture builds the window and device, then
 * compiles effect text held in strings, serving its includes from an in-memory map that also logs
 * each open and close. Tests then look up techniques and parameters by name, set values, and run
 * begin, begin_pass, end_pass and end in that order, reading the device back to see what was
 * written. Effects made through the fixture's helper belong to the fixture and are released before
 * the device, whose final reference count is itself checked.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3d9/null_backend.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/effect.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"

namespace {

using namespace d3dx;

// Include files from memory; records every call.
class memory_include final : public include {
public:
    // One open request as received, including requests that fail. The parent is kept as a raw
    // address, only to be compared with the data pointers handed out earlier.
    struct open_call {
        include_type m_type;
        std::string m_name;
        const void* m_parent;
    };

    // File text by include name. Open hands out pointers into these strings, so an entry must not
    // be changed or erased while the compiler has it open.
    std::map<std::string, std::string> m_files;
    std::vector<open_call> m_opens;
    std::vector<const void*> m_closes;
    // The address last handed out for each name, so a test can check that a parent or a closed
    // pointer is exactly what open returned.
    std::map<std::string, const void*> m_data_of;

    hresult open(include_type type, const char* name, const void* parent, const void** data,
                 std::uint32_t* bytes) override
    {
        // Logged before the lookup, so a missing file still leaves an entry here although it never
        // gets a matching close.
        m_opens.push_back({type, name, parent});
        const auto found = m_files.find(name);
        if (found == m_files.end())
            return d3d9::k_err_not_found;
        *data = found->second.data();
        *bytes = static_cast<std::uint32_t>(found->second.size());
        m_data_of[name] = *data;
        return d3d9::k_ok;
    }
    hresult close(const void* data) override
    {
        m_closes.push_back(data);
        return d3d9::k_ok;
    }
};

// The effect most tests compile. It needs SKIN_MATRIX_ARRAY_SIZE from the macros and the two
// shared matrices from common.fxh, without which vs_mesh could not compile. Order matters too: t0
// comes first and is therefore the technique in use until another is set. The values in its passes
// are repeated as numbers in the tests below, so change both together.
const char* const k_mesh_fx = R"(// mesh effect
#include "common.fxh"
float4x4 matrix_world;
float    mesh_alpha = 1.0;
float4   tint = {0.5, 0.25, 1, 1};
int      weight_count = 2;
bool     lit = true;
texture  tex_0;
texturecube env;
float4x4 bones[SKIN_MATRIX_ARRAY_SIZE];
float4   screen_params : register(c4);
float    alpha_ref = 128;

sampler s_tex0 = sampler_state { Texture = <tex_0>; MinFilter = Linear; MagFilter = Point; AddressU = Clamp; };

glsl_vertex vs_mesh {
  out vec2 v_uv;
  void main() {
    v_uv = in_texcoord0;
    gl_Position = matrix_projection * (matrix_view * (matrix_world * vec4(in_position, 1.0)));
  }
}
glsl_fragment ps_mesh {
  in vec2 v_uv;
  void main() { out_color = texture(s_tex0, v_uv) * vec4(1.0, 1.0, 1.0, mesh_alpha); }
}

technique t0 {
  pass p0 { ZEnable = true; ZWriteEnable = true; CullMode = CCW; AlphaBlendEnable = false;
            AlphaRef = <alpha_ref>; VertexShader = vs_mesh; PixelShader = ps_mesh; }
}
technique transparent {
  pass p0 { ZWriteEnable = false; AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
            VertexShader = vs_mesh; PixelShader = ps_mesh; }
  pass p1 { VertexShader = 0; PixelShader = 0; TextureFactor = 0xffc03030;
            ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor; ColorOp[1] = Disable; }
}
)";

// Declared as shared so that effects created with the same pool have one value for each of these,
// while an effect without a pool keeps its own.
const char* const k_common_fxh = R"(shared float4x4 matrix_view;
shared float4x4 matrix_projection;
)";

// The pair of nulls ends the list, as no count is passed with it.
const macro k_macros[] = {{"SKIN_MATRIX_ARRAY_SIZE", "30"}, {nullptr, nullptr}};

class effect_test : public ::testing::Test {
protected:
    // Builds window, direct3d object and device in that order, since each ASSERT guards what the
    // next step uses. The backend is selected before the first window call.
    void SetUp() override
    {
        win32::select_backend(win32::backend::k_null);
        d3d9::null::restore_default();
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"effect_test_window";
        m_class = win32::register_class_ex(wc);
        m_window = win32::create_window_ex(0, m_class, L"effect test", 0, 0, 0, 64, 64, win32::get_desktop_window(),
                                           nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        ASSERT_NE(m_d3d, nullptr);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        p.m_back_buffer_width = 64;
        p.m_back_buffer_height = 64;
        ASSERT_EQ(m_d3d->create_device(0, d3d9::device_type::k_hal, m_window,
                                       d3d9::k_create_hardware_vertex_processing, p, &m_device),
                  d3d9::k_ok);
        m_include.m_files["common.fxh"] = k_common_fxh;
    }
    // Undoes SetUp in reverse. Effects go first because they can hold references to the device or
    // its resources, and a device release that returns anything but 0 means something still holds
    // one.
    void TearDown() override
    {
        for (effect* e : m_effects)
            e->release();
        // If create_device fails, the ASSERT ends SetUp but gtest still runs TearDown, so there
        // may be no device.
        if (m_device) {
            EXPECT_EQ(m_device->release(), 0u);
        }
        m_d3d->release();
        win32::destroy_window(m_window);
        win32::unregister_class(m_class, nullptr);
    }

    // The effect, or null with the error text in m_errors.
    effect* make(const std::string& text, effect_pool* pool = nullptr, const macro* macros = k_macros)
    {
        // Both outputs start as null, so they can be tested after a failed creation.
        effect* e = nullptr;
        buffer* errors = nullptr;
        m_result = create_effect(m_device, text.data(), static_cast<std::uint32_t>(text.size()), macros, &m_include,
                                 0, pool, &e, &errors);
        // Cleared on each call so that a success does not show the text of an earlier failure.
        m_errors.clear();
        if (errors) {
            // The text is copied as a zero-terminated string before the release, which may free
            // the buffer.
            m_errors = static_cast<const char*>(errors->get_buffer_pointer());
            errors->release();
        }
        // The fixture takes over the reference here. Tests must not release the returned effect,
        // or TearDown would release it a second time.
        if (e)
            m_effects.push_back(e);
        return e;
    }

    std::uint32_t render_state(d3d9::render_state s)
    {
        // The result of the call is not looked at, so the value starts at 0 rather than undefined.
        std::uint32_t v = 0;
        m_device->get_render_state(s, v);
        return v;
    }

    win32::atom m_class = 0;
    win32::hwnd m_window = nullptr;
    d3d9::direct3d* m_d3d = nullptr;
    d3d9::device* m_device = nullptr;
    memory_include m_include;
    std::vector<effect*> m_effects;
    // Result and error text of the latest make call; the next call overwrites both.
    hresult m_result = d3d9::k_ok;
    std::string m_errors;
};

// Follows one compile from text to lookups: techniques, default values, an array sized by a macro,
// and the include traffic it caused.
TEST_F(effect_test, a_file_with_an_include_gives_its_techniques_parameters_and_defaults)
{
    effect* e = make(k_mesh_fx);
    ASSERT_NE(e, nullptr) << m_errors;
    EXPECT_EQ(e->get_technique_count(), 2u);
    const handle t0 = e->get_technique_by_name("t0");
    const handle transparent = e->get_technique_by_name("transparent");
    ASSERT_NE(t0, nullptr);
    ASSERT_NE(transparent, nullptr);
    EXPECT_EQ(e->get_technique_by_name("t_write_z"), nullptr);
    // No technique has been set, so the first one in the text is current.
    EXPECT_EQ(e->get_current_technique(), t0);
    EXPECT_STREQ(e->get_technique_name(transparent), "transparent");

    handle valid = nullptr;
    // A null handle starts the search at the first technique, and a given handle continues after
    // it. Past the last one the result is k_s_false and the output is reset to null.
    EXPECT_EQ(e->find_next_valid_technique(nullptr, &valid), d3d9::k_ok);
    EXPECT_EQ(valid, t0);
    EXPECT_EQ(e->find_next_valid_technique(t0, &valid), d3d9::k_ok);
    EXPECT_EQ(valid, transparent);
    EXPECT_EQ(e->find_next_valid_technique(transparent, &valid), d3d9::k_s_false);
    EXPECT_EQ(valid, nullptr);

    float alpha = 0;
    EXPECT_EQ(e->get_float("mesh_alpha", &alpha), d3d9::k_ok);
    EXPECT_EQ(alpha, 1.0f);
    vector4 tint;
    EXPECT_EQ(e->get_vector("tint", &tint), d3d9::k_ok);
    EXPECT_EQ(tint, vector4(0.5f, 0.25f, 1, 1));
    std::int32_t weights = 0;
    EXPECT_EQ(e->get_int("weight_count", &weights), d3d9::k_ok);
    EXPECT_EQ(weights, 2);
    bool lit = false;
    EXPECT_EQ(e->get_bool("lit", &lit), d3d9::k_ok);
    EXPECT_TRUE(lit);

    // The array takes its size from the loader's macro.
    std::vector<matrix> bones(31, matrix_identity());
    // The vector holds 31 matrices, one more than the declared 30, so the rejected call fails on
    // its count and not for lack of data.
    EXPECT_EQ(e->set_matrix_array("bones", bones.data(), 30), d3d9::k_ok);
    EXPECT_EQ(e->set_matrix_array("bones", bones.data(), 31), d3d9::k_err_invalid_call);

    ASSERT_EQ(m_include.m_opens.size(), 1u);
    EXPECT_EQ(m_include.m_opens[0].m_type, include_type::k_local);
    EXPECT_EQ(m_include.m_opens[0].m_name, "common.fxh");
    // An include written in the top-level text has no parent data, because that text did not come
    // from open.
    EXPECT_EQ(m_include.m_opens[0].m_parent, nullptr);
    // Close must receive the very pointer that open gave out, once.
    EXPECT_EQ(m_include.m_closes, std::vector<const void*>{m_include.m_data_of["common.fxh"]});
}

// A three-level chain: the text includes a.fxh, which includes sub/b.fxh, which includes sys.fxh.
// Each nested open should carry the data pointer of the file holding the directive, and angle
// brackets should arrive as k_system.
TEST_F(effect_test, nested_includes_get_their_parent_data_and_every_open_is_closed)
{
    m_include.m_files["a.fxh"] = "#include \"sub/b.fxh\"\nfloat a;\n";
    m_include.m_files["sub/b.fxh"] = "#include <sys.fxh>\nfloat b;\n";
    m_include.m_files["sys.fxh"] = "float c;\n";
    effect* e = make("#include \"a.fxh\"\ntechnique t { pass p { } }\n");
    ASSERT_NE(e, nullptr) << m_errors;
    ASSERT_EQ(m_include.m_opens.size(), 3u);
    EXPECT_EQ(m_include.m_opens[1].m_name, "sub/b.fxh");
    EXPECT_EQ(m_include.m_opens[1].m_parent, m_include.m_data_of["a.fxh"]);
    EXPECT_EQ(m_include.m_opens[2].m_type, include_type::k_system);
    EXPECT_EQ(m_include.m_opens[2].m_parent, m_include.m_data_of["sub/b.fxh"]);
    EXPECT_EQ(m_include.m_closes.size(), 3u);
    // The parameter c is declared only in the innermost file, so setting it proves that text
    // reached the effect.
    EXPECT_EQ(e->set_float("c", 1.0f), d3d9::k_ok);
}

TEST_F(effect_test, errors_name_the_file_and_line_and_fail_the_creation)
{
    m_include.m_files["bad_glsl.fxh"] = "\n\nglsl_vertex vs { void main() { gl_Position = undefined_thing; } }\n";
    m_include.m_files["cycle.fxh"] = "#include \"cycle.fxh\"\n";
    // Names that lead to a folder on disk (the test runs in its source folder).
    m_include.m_files[""] = "float e;\n";
    // An entry exists under this name, yet including it must still be an error, so the name itself
    // has to be refused.
    m_include.m_files["."] = "float f;\n";
    const struct {
        const char* m_text;
        const char* m_expected;
    } cases[] = {
        {"float x\ntechnique t { pass p { } }", "memory(2): error: ';' expected"},
        {"\nfloat4 v = {1, 2};", "memory(2): error: 'v' needs 4 initial values"},
        {"half h;", "memory(1): error: unknown type 'half'"},
        {"technique t { pass p {\n ZEnable = true;\n CullMode = Sideways; } }", "memory(3): error: 'Sideways'"},
        {"technique t { pass p { FancyState = 1; } }", "memory(1): error: unknown state 'FancyState'"},
        {"technique t { pass p { AlphaRef = <missing>; } }", "unknown parameter 'missing'"},
        {"technique t { pass p { VertexShader = nothing; } }", "unknown shader 'nothing'"},
        {"float a; float a;", "'a' is declared twice"},
        {"#include \"bad_glsl.fxh\"\ntechnique t { pass p { VertexShader = vs; } }", "bad_glsl.fxh(3): error:"},
        {"#include \"absent.fxh\"\n", "memory(1): error: "},
        {"#include \"cycle.fxh\"\n", "cycle.fxh(1): error: "},
        {"#include \"\"\n", "memory(1): error: "},
        {"#include \".\"\n", "memory(1): error: "},
        {"\n#error stop here\n", "memory(2): error: "},
        {"#if 1\nfloat x;\n", "error: "},
        {"glsl_vertex vs { void main() {", "shader 'vs' is not closed"},
        {"#define A x x x x x x x x\n#define B A A A A A A A A\n#define C B B B B B B B B\n"
         "#define D C C C C C C C C\n#define E D D D D D D D D\n#define F E E E E E E E E\n"
         "#define G F F F F F F F F\nG\n",
         "error: "},
    };
    for (const auto& c : cases) {
        // The include object is shared by all cases, so its logs are emptied to count one case at
        // a time.
        m_include.m_opens.clear();
        m_include.m_closes.clear();
        EXPECT_EQ(make(c.m_text), nullptr) << c.m_text;
        EXPECT_EQ(m_result, d3d9::k_e_fail) << c.m_text;
        EXPECT_NE(m_errors.find(c.m_expected), std::string::npos) << c.m_text << "\n" << m_errors;
        std::size_t opened = 0;
        // Only opens that found a file need a close. The count has to match even when compilation
        // stops inside nested includes, as with the cycle.
        for (const auto& o : m_include.m_opens)
            opened += m_include.m_files.contains(o.m_name) ? 1 : 0;
        EXPECT_EQ(m_include.m_closes.size(), opened) << c.m_text;
    }
}

// A vec3 output read as a vec2 input compiles on each side but fails to link. That does not fail
// the creation; it only makes the technique invalid, so the search passes over broken and returns
// works.
TEST_F(effect_test, techniques_whose_programs_do_not_link_are_skipped)
{
    const std::string text = R"(
glsl_vertex vs_vec3 { out vec3 v; void main() { v = vec3(0.0); gl_Position = vec4(in_position, 1.0); } }
glsl_fragment fs_vec2 { in vec2 v; void main() { out_color = vec4(v, 0.0, 1.0); } }
glsl_fragment fs_plain { void main() { out_color = vec4(1.0); } }
technique broken { pass p { VertexShader = vs_vec3; PixelShader = fs_vec2; } }
technique works { pass p { VertexShader = vs_vec3; PixelShader = fs_plain; } }
)";
    effect* e = make(text);
    ASSERT_NE(e, nullptr) << m_errors;
    handle valid = nullptr;
    EXPECT_EQ(e->find_next_valid_technique(nullptr, &valid), d3d9::k_ok);
    EXPECT_EQ(valid, e->get_technique_by_name("works"));
    EXPECT_EQ(e->validate_technique(e->get_technique_by_name("broken")), d3d9::k_e_fail);

    // With no technique left that links, the effect is still created, and the search reports
    // k_s_false with a null handle.
    effect* none = make("glsl_vertex vs { out vec3 v; void main() { gl_Position = vec4(0.0); } }\n"
                        "glsl_fragment fs { in vec2 v; void main() { out_color = vec4(v, 0.0, 1.0); } }\n"
                        "technique only { pass p { VertexShader = vs; PixelShader = fs; } }\n");
    ASSERT_NE(none, nullptr) << m_errors;
    EXPECT_EQ(none->find_next_valid_technique(nullptr, &valid), d3d9::k_s_false);
    EXPECT_EQ(valid, nullptr);
}

TEST_F(effect_test, texture_sets_read_as_two_components_or_at_full_width)
{
    // in_texcoordN is the set's first two components, in_texcoordN_xyzw all four of
    // the one input; both stay read-only like any vertex input.
    struct body_case {
        const char* m_reads;
        bool m_compiles;
    };
    // The first four bodies mix both widths, even of the same set. The rest must fail: a vec2
    // assigned to a vec4, component z of a vec2, and writes to an input in either form.
    const body_case cases[] = {
        {"vec2 t = in_texcoord0; v = vec4(t, 0.0, 1.0);", true},
        {"v = in_texcoord0_xyzw;", true},
        {"v = vec4(in_texcoord1, in_texcoord1_xyzw.zw);", true},
        {"v = vec4(in_texcoord7.y, in_texcoord7_xyzw.w, in_texcoord3_xyzw.x, in_texcoord3.x);", true},
        {"v = in_texcoord0;", false},
        {"v = vec4(in_texcoord0.z);", false},
        {"in_texcoord2 = vec2(0.0); v = vec4(0.0);", false},
        {"in_texcoord2_xyzw.w = 1.0; v = vec4(0.0);", false},
    };
    for (const body_case& c : cases) {
        SCOPED_TRACE(c.m_reads);
        // The body is placed in a minimal vertex shader whose output v the fragment shader reads,
        // so a body that compiles also has to link.
        const std::string text = std::string("glsl_vertex vs { out vec4 v; void main() { ") + c.m_reads +
                                 " gl_Position = vec4(in_position, 1.0); } }\n"
                                 "glsl_fragment fs { in vec4 v; void main() { out_color = v; } }\n"
                                 "technique t { pass p { VertexShader = vs; PixelShader = fs; } }\n";
        effect* e = make(text);
        EXPECT_EQ(e != nullptr, c.m_compiles) << m_errors;
        if (!e)
            continue;
        handle valid = nullptr;
        EXPECT_EQ(e->find_next_valid_technique(nullptr, &valid), d3d9::k_ok) << "the program links";
    }
}

// Covers conversion between number kinds, refusal of mismatched kinds and unknown names, and the
// references held on textures.
TEST_F(effect_test, sets_by_name_convert_check_kinds_and_leave_unknown_names_alone)
{
    effect* e = make(k_mesh_fx);
    ASSERT_NE(e, nullptr) << m_errors;
    EXPECT_EQ(e->set_float("no_such", 1.0f), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_float(nullptr, 1.0f), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_matrix("mesh_alpha", matrix_identity()), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_float("tex_0", 1.0f), d3d9::k_err_invalid_call);
    // The refused matrix set must not have touched the value, so the default of 1.0 is still
    // there.
    float alpha = 0;
    e->get_float("mesh_alpha", &alpha);
    EXPECT_EQ(alpha, 1.0f);

    // Storing a float in an int parameter drops the fraction: 3.7 becomes 3, not 4.
    EXPECT_EQ(e->set_float("weight_count", 3.7f), d3d9::k_ok);
    std::int32_t weights = 0;
    e->get_int("weight_count", &weights);
    EXPECT_EQ(weights, 3);
    EXPECT_EQ(e->set_int("lit", 0), d3d9::k_ok);
    bool lit = true;
    e->get_bool("lit", &lit);
    EXPECT_FALSE(lit);

    // Matrices are kept as given, rows and columns unchanged.
    matrix m;
    // Gives every element its own value, for example i = 6 sets m[1][2] to 6, so a transposed copy
    // would not compare equal.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i);
    EXPECT_EQ(e->set_matrix("matrix_world", m), d3d9::k_ok);
    matrix back;
    e->get_matrix("matrix_world", &back);
    EXPECT_EQ(back, m);

    d3d9::texture* tex = nullptr;
    d3d9::cube_texture* cube = nullptr;
    ASSERT_EQ(m_device->create_texture(4, 4, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &tex), d3d9::k_ok);
    ASSERT_EQ(m_device->create_cube_texture(4, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &cube),
              d3d9::k_ok);
    // A cube texture and a plain texture are different kinds, and each is refused by the other's
    // parameter.
    EXPECT_EQ(e->set_texture("tex_0", cube), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_texture("env", tex), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_texture("tex_0", tex), d3d9::k_ok);
    EXPECT_EQ(e->set_texture("env", cube), d3d9::k_ok);
    d3d9::base_texture* got = nullptr;
    EXPECT_EQ(e->get_texture("env", &got), d3d9::k_ok);
    EXPECT_EQ(got, cube);
    // get_texture adds a reference for the caller, which is given back here.
    got->release();
    // Setting null makes the effect drop its reference to the cube, leaving the one from creation
    // for the release at the end.
    EXPECT_EQ(e->set_texture("env", nullptr), d3d9::k_ok);
    // The effect holds one reference to the texture it keeps.
    EXPECT_EQ(tex->add_ref(), 3u);
    // These give back the reference just added and the one from creation. The effect's own lasts
    // until TearDown, where a leak would show in the device's count.
    tex->release();
    tex->release();
    cube->release();
}

// Effects a and b share a pool and alone has none. A shared matrix set through a must be seen by b
// but not by alone, while mesh_alpha, which is not shared, stays separate even within the pool.
TEST_F(effect_test, shared_parameters_have_one_value_per_pool)
{
    effect_pool* pool = nullptr;
    ASSERT_EQ(create_effect_pool(&pool), d3d9::k_ok);
    effect* a = make(k_mesh_fx, pool);
    effect* b = make(k_mesh_fx, pool);
    effect* alone = make(k_mesh_fx);
    ASSERT_TRUE(a && b && alone) << m_errors;
    matrix view = matrix_identity();
    // Makes the matrix differ from the identity, so a match in b can only come from the value set
    // through a.
    view.m[3][0] = 5;
    EXPECT_EQ(a->set_matrix("matrix_view", view), d3d9::k_ok);
    EXPECT_EQ(a->set_float("mesh_alpha", 0.5f), d3d9::k_ok);
    matrix got;
    b->get_matrix("matrix_view", &got);
    EXPECT_EQ(got, view);
    alone->get_matrix("matrix_view", &got);
    EXPECT_EQ(got, matrix());
    float alpha = 0;
    b->get_float("mesh_alpha", &alpha);
    EXPECT_EQ(alpha, 1.0f);

    effect_pool* back = nullptr;
    EXPECT_EQ(a->get_pool(&back), d3d9::k_ok);
    EXPECT_EQ(back, pool);
    // get_pool adds a reference as well, which the caller has to return.
    back->release();

    // The pool already knows matrix_view as a float4x4 through a and b, so declaring it as a
    // float4 must fail the creation.
    EXPECT_EQ(make("shared float4 matrix_view;", pool), nullptr);
    EXPECT_NE(m_errors.find("memory(1): error: shared parameter 'matrix_view' differs"), std::string::npos) << m_errors;
    pool->release();
}

// Walks the two passes of transparent and checks that the calls are accepted only in order: no
// pass outside begin and end, no nested begin or begin_pass, and no change of technique in
// between.
TEST_F(effect_test, begin_saves_what_the_passes_set_and_end_restores_it)
{
    effect* e = make(k_mesh_fx);
    ASSERT_NE(e, nullptr) << m_errors;
    ASSERT_EQ(e->set_technique(e->get_technique_by_name("transparent")), d3d9::k_ok);
    // These starting values differ from what the passes write, so both the change and the
    // restoring can be seen. For instance the source blend goes from 2 to 5 and back to 2.
    m_device->set_render_state(d3d9::render_state::k_z_write_enable, 1);
    m_device->set_render_state(d3d9::render_state::k_src_blend, 2);
    m_device->set_render_state(d3d9::render_state::k_texture_factor, 0x12345678);
    m_device->set_texture_stage_state(1, d3d9::texture_stage_state::k_color_op, 4);
    d3d9::texture* tex = nullptr;
    ASSERT_EQ(m_device->create_texture(4, 4, 1, 0, d3d9::format::k_a8r8g8b8, d3d9::pool::k_managed, &tex), d3d9::k_ok);
    e->set_texture("tex_0", tex);

    EXPECT_EQ(e->begin_pass(0), d3d9::k_err_invalid_call);
    std::uint32_t passes = 0;
    ASSERT_EQ(e->begin(&passes, 0), d3d9::k_ok);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(e->begin(&passes, 0), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->set_technique(e->get_technique_by_name("t0")), d3d9::k_err_invalid_call);
    ASSERT_EQ(e->begin_pass(0), d3d9::k_ok);
    EXPECT_EQ(e->begin_pass(1), d3d9::k_err_invalid_call);
    EXPECT_EQ(render_state(d3d9::render_state::k_z_write_enable), 0u);
    // 5 and 6 are the Direct3D 9 values of SrcAlpha and InvSrcAlpha.
    EXPECT_EQ(render_state(d3d9::render_state::k_src_blend), 5u);
    EXPECT_EQ(render_state(d3d9::render_state::k_dest_blend), 6u);
    d3d9::base_texture* bound = nullptr;
    // ps_mesh samples s_tex0, which takes its texture from tex_0, so beginning the pass must bind
    // that texture at stage 0.
    m_device->get_texture(0, &bound);
    EXPECT_EQ(bound, tex);
    if (bound)
        bound->release();
    std::uint32_t filter = 0;
    m_device->get_sampler_state(0, d3d9::sampler_state::k_mag_filter, filter);
    EXPECT_EQ(filter, 1u);
    EXPECT_EQ(e->end_pass(), d3d9::k_ok);
    EXPECT_EQ(e->end_pass(), d3d9::k_err_invalid_call);
    ASSERT_EQ(e->begin_pass(1), d3d9::k_ok);
    EXPECT_EQ(render_state(d3d9::render_state::k_texture_factor), 0xffc03030u);
    std::uint32_t op = 0;
    m_device->get_texture_stage_state(1, d3d9::texture_stage_state::k_color_op, op);
    // 1 is the value of Disable, which pass p1 sets for stage 1 in place of the 4 set above.
    EXPECT_EQ(op, 1u);
    EXPECT_EQ(e->end_pass(), d3d9::k_ok);
    EXPECT_EQ(e->end(), d3d9::k_ok);
    EXPECT_EQ(e->end(), d3d9::k_err_invalid_call);

    // The states return to their values from before begin only now, after end, including those
    // changed by different passes.
    EXPECT_EQ(render_state(d3d9::render_state::k_z_write_enable), 1u);
    EXPECT_EQ(render_state(d3d9::render_state::k_src_blend), 2u);
    EXPECT_EQ(render_state(d3d9::render_state::k_texture_factor), 0x12345678u);
    m_device->get_texture_stage_state(1, d3d9::texture_stage_state::k_color_op, op);
    EXPECT_EQ(op, 4u);
    m_device->get_texture(0, &bound);
    // Nothing was bound at stage 0 before begin, so restoring means unbinding the effect's
    // texture.
    EXPECT_EQ(bound, nullptr);
    // Point has the value 1 and is also the Direct3D 9 default for this filter, so the same number
    // is expected inside the pass and after it.
    m_device->get_sampler_state(0, d3d9::sampler_state::k_mag_filter, filter);
    EXPECT_EQ(filter, 1u);
    tex->release();
}

TEST_F(effect_test, angle_bracket_states_and_registers_are_written_from_parameters)
{
    effect* e = make(k_mesh_fx);
    ASSERT_NE(e, nullptr) << m_errors;
    // AlphaRef = <alpha_ref> reads the parameter when the pass begins, so the float 200.0 must
    // arrive as the integer state 200 instead of the default 128.
    e->set_float("alpha_ref", 200.0f);
    e->set_vector("screen_params", vector4(1, 2, 3, 4));
    std::uint32_t passes = 0;
    ASSERT_EQ(e->begin(&passes, 0), d3d9::k_ok);
    ASSERT_EQ(e->begin_pass(0), d3d9::k_ok);
    EXPECT_EQ(render_state(d3d9::render_state::k_alpha_ref), 200u);
    float c[4] = {};
    // screen_params is declared with register(c4), so its four components are read back from
    // constant 4.
    m_device->get_vertex_shader_constant_f(4, c, 1);
    EXPECT_EQ(vector4(c[0], c[1], c[2], c[3]), vector4(1, 2, 3, 4));

    // A constant set directly stays until the parameter changes and is committed.
    const float direct[4] = {9, 9, 9, 9};
    m_device->set_vertex_shader_constant_f(4, direct, 1);
    // Nothing has changed since begin_pass, so this commit must not write c4 again and the 9
    // stays. After the next set, the commit writes 5 over it.
    EXPECT_EQ(e->commit_changes(), d3d9::k_ok);
    m_device->get_vertex_shader_constant_f(4, c, 1);
    EXPECT_EQ(c[0], 9.0f);
    e->set_vector("screen_params", vector4(5, 6, 7, 8));
    EXPECT_EQ(e->commit_changes(), d3d9::k_ok);
    m_device->get_vertex_shader_constant_f(4, c, 1);
    EXPECT_EQ(c[0], 5.0f);
    EXPECT_EQ(e->end_pass(), d3d9::k_ok);
    // Committing is only allowed while a pass is open.
    EXPECT_EQ(e->commit_changes(), d3d9::k_err_invalid_call);
    EXPECT_EQ(e->end(), d3d9::k_ok);
}

// Checks the register layout for scalars, vectors, matrices and arrays. Float arrays are packed
// four to a register: a[6] from c10 fills c10 and half of c11, so a[5] is the second component of
// c11 and b can start at c12. A float3x3 has three registers here, which puts m4 at c6 right after
// m3 at c3.
TEST_F(effect_test, register_bound_parameters_of_every_shape_are_read_from_their_registers)
{
    // Each shape is read into the body from the registers; glslang checks the reads.
    const std::string text = R"(
float s : register(c0);
float2 v2 : register(c1);
float3 v3 : register(c2);
float3x3 m3 : register(c3);
float4x4 m4 : register(c6);
float a[6] : register(c10);
float3 b[3] : register(c12);
float4x4 bones[2] : register(c20);
float3x3 n[2] : register(c28);
glsl_vertex vs { void main() {
  vec3 t = vec3(s, v2) + v3 + m3 * vec3(a[5]) + b[2] + n[1][2];
  gl_Position = bones[1] * (m4 * vec4(t, 1.0));
} }
glsl_fragment fs { void main() { out_color = vec4(v3, s); } }
technique t { pass p { VertexShader = vs; PixelShader = fs; } }
)";
    effect* e = make(text);
    ASSERT_NE(e, nullptr) << m_errors;
    EXPECT_EQ(e->validate_technique(e->get_technique_by_name("t")), d3d9::k_ok);
    const std::vector<float> words = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(e->set_float_array("a", words.data(), 6), d3d9::k_ok);
    std::uint32_t passes = 0;
    ASSERT_EQ(e->begin(&passes, 0), d3d9::k_ok);
    ASSERT_EQ(e->begin_pass(0), d3d9::k_ok);
    // Two registers give eight floats, of which only the first six belong to the array and are
    // compared.
    float c[8] = {};
    m_device->get_vertex_shader_constant_f(10, c, 2);
    EXPECT_EQ(std::vector<float>(c, c + 6), words) << "packed four to a register";
    EXPECT_EQ(e->end_pass(), d3d9::k_ok);
    EXPECT_EQ(e->end(), d3d9::k_ok);
}

// Creation and begin both succeed with a program that does not link; begin_pass is the call that
// fails.
TEST_F(effect_test, begin_pass_of_a_technique_that_does_not_link_fails)
{
    effect* e = make("glsl_vertex vs { out vec3 v; void main() { v = vec3(0.0); gl_Position = vec4(0.0); } }\n"
                     "glsl_fragment fs { in vec2 v; void main() { out_color = vec4(v, 0.0, 1.0); } }\n"
                     "technique only { pass p { ZWriteEnable = false; VertexShader = vs; PixelShader = fs; } }\n");
    ASSERT_NE(e, nullptr) << m_errors;
    std::uint32_t passes = 0;
    ASSERT_EQ(e->begin(&passes, 0), d3d9::k_ok);
    EXPECT_EQ(e->begin_pass(0), d3d9::k_e_fail);
    // The pass asks for ZWriteEnable = false, so still reading 1 shows that the failed call wrote
    // no states first. No pass is open after it, so end follows without end_pass.
    EXPECT_EQ(render_state(d3d9::render_state::k_z_write_enable), 1u) << "nothing applied";
    EXPECT_EQ(e->end(), d3d9::k_ok);
}

// A file that cannot be found has its own result, apart from the k_e_fail of a compile error, and
// leaves both outputs null, so callers must not count on an error buffer.
TEST_F(effect_test, a_missing_file_is_not_found_without_error_text)
{
    effect* e = nullptr;
    buffer* errors = nullptr;
    EXPECT_EQ(create_effect_from_file(m_device, L"no/such/file.fx", nullptr, nullptr, 0, nullptr, &e, &errors),
              d3d9::k_err_not_found);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(errors, nullptr);
}

}  // namespace
