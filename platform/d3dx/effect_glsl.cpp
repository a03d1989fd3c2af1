/*
 * Builds the vertex and fragment GLSL sources of an effect pass and has glslang check them.
 * build_pass_program resolves the pass's two shaders, gathers the samplers that either one names,
 * and assembles each stage from shared declarations followed by either the wrapped effect body or
 * a fixed-function main. compile_glsl and link_glsl take the finished strings and pass glslang's
 * messages to translate_log, which turns #line source numbers back into effect file names. The
 * stages meet by name, so d3d_ff_diffuse and d3d_ff_texcoord0 must keep matching types in both.
 */
#include "platform/d3dx/detail/effect_glsl.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include "platform/d3d9/detail/gl_program_hook.h"

namespace d3dx {

namespace {

// Source-string number of the text the layer adds, so its lines are told apart
// from the files'.
constexpr int k_layer_source = 4095;

// One vertex attribute, declared when the body names it. The two position entries share location 0
// and differ in type.
struct vertex_input {
    const char* m_name;
    int m_location;
    const char* m_type;
};

// Locations as the device binds vertex elements by usage.
constexpr vertex_input k_inputs[] = {
    {"in_position", 0, "vec3"},     {"in_position_t", 0, "vec4"},  {"in_blendweight", 1, "vec4"},
    {"in_blendindices", 2, "vec4"}, {"in_normal", 3, "vec3"},      {"in_color0", 4, "vec4"},
    {"in_color1", 5, "vec4"},       {"in_tangent", 14, "vec3"},    {"in_binormal", 15, "vec3"},
};

// Texture sets 0-7 sit at locations 6-13. Each is one vec4 input, so a set of any
// width reads as GL fills it (missing components 0, 0, 0, 1); the vec2 name is its
// first two components.
constexpr int k_texcoord_sets = 8;
// Set n goes to 6 + n, so set 7 takes location 13. Location 14 belongs to in_tangent, which leaves
// no room for a ninth set.
constexpr int k_texcoord_location = 6;

// Texture stage 0 as Direct3D 9 computes it: operation, argument 1 and argument 2
// of the colour and of the alpha (the D3DTOP and D3DTA values), over the diffuse
// colour, stage 0's texture and the texture factor.
const char* const k_fixed_stage =
    "in vec4 d3d_ff_diffuse;\n"
    "in vec2 d3d_ff_texcoord0;\n"
    "uniform ivec3 d3d_ff_color_stage;\n"
    "uniform ivec3 d3d_ff_alpha_stage;\n"
    "uniform vec4 d3d_ff_texture_factor;\n"
    "uniform bool d3d_ff_textured;\n"
    "uniform sampler2D d3d_ff_texture0;\n"
    "vec4 d3d_stage_arg(int a, vec4 diffuse, vec4 tex) {\n"
    "    int s = a & 7;\n"
    "    vec4 v = s == 2 ? tex : s == 3 ? d3d_ff_texture_factor : diffuse;\n"
    "    if ((a & 0x10) != 0) v = vec4(1.0) - v;\n"
    "    if ((a & 0x20) != 0) v = v.aaaa;\n"
    "    return v;\n"
    "}\n"
    "vec4 d3d_stage_op(ivec3 stage, vec4 diffuse, vec4 tex) {\n"
    "    vec4 a1 = d3d_stage_arg(stage.y, diffuse, tex);\n"
    "    vec4 a2 = d3d_stage_arg(stage.z, diffuse, tex);\n"
    "    switch (stage.x) {\n"
    "    case 1: return diffuse;\n"
    "    case 2: return a1;\n"
    "    case 3: return a2;\n"
    "    case 5: return clamp(2.0 * a1 * a2, 0.0, 1.0);\n"
    "    case 6: return clamp(4.0 * a1 * a2, 0.0, 1.0);\n"
    "    case 7: return clamp(a1 + a2, 0.0, 1.0);\n"
    "    case 8: return clamp(a1 + a2 - 0.5, 0.0, 1.0);\n"
    "    case 10: return clamp(a1 - a2, 0.0, 1.0);\n"
    "    default: return a1 * a2;\n"
    "    }\n"
    "}\n"
    "vec4 d3d_fixed_stage0() {\n"
    "    vec4 tex = d3d_ff_textured ? texture(d3d_ff_texture0, d3d_ff_texcoord0) : vec4(1.0);\n"
    "    vec4 c = d3d_stage_op(d3d_ff_color_stage, d3d_ff_diffuse, tex);\n"
    "    vec4 a = d3d_stage_op(d3d_ff_alpha_stage, d3d_ff_diffuse, tex);\n"
    "    return vec4(c.rgb, a.a);\n"
    "}\n";

// Index expression of word w of a parameter, components row-major per element as
// the effect keeps them (a matrix's row r is GLSL's column r: matrices go unchanged).
std::string word_target(const fx_parameter& p, const std::string& w)
{
    // With 16 components per element and 4 columns, word 21 of a matrix array becomes name[21 /
    // 16][(21 % 16) / 4][(21 % 16) % 4], which is name[1][1][1].
    const std::string per = std::to_string(p.components());
    std::string e = p.m_name;
    // Zero elements means the parameter is not an array, and its declaration then carries no array
    // size to index.
    if (p.m_elements)
        e += "[" + w + " / " + per + "]";
    const std::string k = p.m_elements ? "(" + w + " % " + per + ")" : w;
    if (p.m_rows > 1)
        return e + "[" + k + " / " + std::to_string(p.m_columns) + "][" + k + " % " + std::to_string(p.m_columns) +
               "]";
    if (p.m_columns > 1)
        return e + "[" + k + "]";
    // A scalar takes no component index, since GLSL cannot subscript one.
    return e;
}

// Parameters bound to vertex constant registers are read from the registers, so a
// SetVertexShaderConstantF between BeginPass and a draw reaches the body.
std::string register_reads(const fx_program& program)
{
    // The assignments run at the start of the layer's main. They are legal because declarations()
    // leaves "uniform" off exactly these parameters, making them ordinary globals.
    std::string s;
    for (const fx_parameter& p : program.m_parameters) {
        // A negative register marks a parameter that stays a uniform and is set by name.
        if (p.m_register < 0)
            continue;
        const std::string reg = std::to_string(p.m_register);
        // A single word needs no loop: register 12 gives name = d3d_vertex_constants[12].x.
        if (p.word_count() == 1) {
            s += "    " + p.m_name + " = d3d_vertex_constants[" + reg + "].x;\n";
            continue;
        }
        // Words fill the registers four at a time without gaps. With base register 8, word 6 is
        // read from d3d_vertex_constants[8 + 6 / 4][6 % 4], the third component of register 9.
        s += "    for (int w = 0; w < " + std::to_string(p.word_count()) + "; ++w) " + word_target(p, "w") +
             " = d3d_vertex_constants[" + reg + " + w / 4][w % 4];\n";
    }
    return s;
}

std::string declarations(const fx_program& program, const std::vector<const fx_sampler*>& samplers)
{
    // GLSL wants #version ahead of everything else, so it opens the source. The #line after it
    // puts the layer's own declarations under source number 4095, and errors in them are not
    // charged to an effect file.
    std::string s = "#version 330 core\n#line 1 " + std::to_string(k_layer_source) + "\n";
    s += d3d9::gl::k_builtin_block_glsl;
    for (const fx_parameter& p : program.m_parameters) {
        // glsl_type() returns an empty string for a texture, which would make a broken
        // declaration; bodies reach textures through the samplers declared below.
        if (p.is_texture())
            continue;
        // GLSL uniforms are read-only, so a parameter that register_reads() assigns has to be a
        // plain global.
        if (p.m_register < 0)
            s += "uniform ";
        s += glsl_type(p);
        s += ' ';
        s += p.m_name;
        if (p.m_elements) {
            s += '[';
            s += std::to_string(p.m_elements);
            s += ']';
        }
        s += ";\n";
    }
    for (const fx_sampler* sm : samplers)
        s += std::string("uniform ") + (sm->m_cube ? "samplerCube " : "sampler2D ") + sm->m_name + ";\n";
    return s;
}

// Looks a name up among the shader's identifiers. The list has to be sorted: in an unsorted one
// the binary search could miss a name, and its declaration would be dropped. A null shader uses
// nothing.
bool uses(const fx_shader* shader, const std::string& name)
{
    return shader && std::binary_search(shader->m_identifiers.begin(), shader->m_identifiers.end(), name);
}

// Declares the texture sets the body reads under either name. Reading in_texcoord2 gives
// "layout(location = 8) in vec4 in_texcoord2_xyzw" and a macro in_texcoord2 that stands for
// in_texcoord2_xyzw.xy. A body that reads both names still gets a single input at the location.
std::string texcoord_inputs(const fx_shader& shader)
{
    std::string s;
    for (int n = 0; n < k_texcoord_sets; ++n) {
        const std::string narrow = "in_texcoord" + std::to_string(n);
        const std::string full = narrow + "_xyzw";
        const bool reads_narrow = uses(&shader, narrow);
        if (!reads_narrow && !uses(&shader, full))
            continue;
        s += "layout(location = " + std::to_string(k_texcoord_location + n) + ") in vec4 " + full + ";\n";
        if (reads_narrow)
            s += "#define " + narrow + " " + full + ".xy\n";
    }
    return s;
}

// The body, its main renamed, followed by the layer's main: before it, the register
// reads; after it, `after`.
std::string wrapped_body(const fx_program& program, const fx_shader& shader, const std::string& before,
                         const std::string& after)
{
    // The macro renames the body's entry point without touching its text, which frees the name
    // main for the layer. It must be undefined again before the layer's own main is written.
    std::string s = "#define main d3d_body_main\n";
    s += shader.m_body;
    // A directive has to start a line, so m_body must end with a line break.
    s += "#line 1 " + std::to_string(k_layer_source) + "\n#undef main\n";
    // Register reads and defaults come first, so the body sees current values and can overwrite
    // the defaults. A return inside the body only leaves d3d_body_main, so the closing statements
    // still run.
    s += "void main() {\n" + register_reads(program) + before + "    d3d_body_main();\n" + after + "}\n";
    return s;
}

std::string vertex_source(const fx_program& program, const fx_shader* shader,
                          const std::vector<const fx_sampler*>& samplers)
{
    std::string s = declarations(program, samplers);
    // Declared for either kind of vertex stage, because a pass may pair a vertex shader with the
    // fixed-function fragment stage, which reads both.
    s += "out vec4 d3d_ff_diffuse;\nout vec2 d3d_ff_texcoord0;\n";
    // Without a shader the inputs are fixed. Locations 0, 4 and 6 must agree with k_inputs and
    // k_texcoord_location, since the same vertex bindings feed both paths.
    if (!shader) {
        s += "layout(location = 0) in vec3 in_position;\n"
             "layout(location = 4) in vec4 in_color0;\n"
             "layout(location = 6) in vec2 in_texcoord0;\n"
             "void main() {\n"
             "    d3d_ff_diffuse = in_color0;\n"
             "    d3d_ff_texcoord0 = in_texcoord0;\n"
             "    gl_Position = d3d_transform(vec4(in_position, 1.0));\n"
             "}\n";
        return s;
    }
    for (const vertex_input& in : k_inputs)
        if (uses(shader, in.m_name))
            s += "layout(location = " + std::to_string(in.m_location) + ") in " + in.m_type + " " + in.m_name + ";\n";
    s += texcoord_inputs(*shader);
    // White and a zero coordinate are what the fixed fragment stage gets when the body writes
    // neither output. The position fix-up is multiplied by w so that it survives the perspective
    // divide unchanged: with w = 4, a shift of 0.01 adds 0.04, and the divide brings it back to
    // 0.01.
    return s + wrapped_body(program, *shader,
                            "    d3d_ff_diffuse = vec4(1.0);\n"
                            "    d3d_ff_texcoord0 = vec2(0.0);\n",
                            "    gl_Position.xy += d3d_pos_fixup * gl_Position.w;\n");
}

std::string fragment_source(const fx_program& program, const fx_shader* shader,
                            const std::vector<const fx_sampler*>& samplers)
{
    std::string s = declarations(program, samplers);
    // The real output has a name of its own. Bodies write out_color, and the value is copied over
    // after the alpha test has seen it.
    s += "layout(location = 0) out vec4 d3d_fragment_color;\n";
    if (!shader) {
        s += k_fixed_stage;
        s += "void main() {\n"
             "    vec4 out_color = d3d_fixed_stage0();\n"
             "    if (!d3d_alpha_test(out_color.a)) discard;\n"
             "    d3d_fragment_color = out_color;\n"
             "}\n";
        return s;
    }
    // An ordinary global, not an output, so the layer's main can read it back after the body. It
    // is cleared first, which gives a body that never writes it a defined value.
    s += "vec4 out_color;\n";
    return s + wrapped_body(program, *shader, "    out_color = vec4(0.0);\n",
                            "    if (!d3d_alpha_test(out_color.a)) discard;\n"
                            "    d3d_fragment_color = out_color;\n");
}

// glslang needs its process set-up before a shader object is used. call_once makes concurrent
// first callers wait for the one initialisation.
void init_glslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// glslang's "ERROR: S:L: text" lines, with S the source-string number of #line.
void translate_log(const fx_program& program, const char* log, std::string& errors)
{
    // A null log is read as an empty one and ends in the general message below.
    std::istringstream in(log ? log : "");
    std::string line;
    // Stays false when the log holds no ERROR line, so a rejected program still leaves a message.
    bool any = false;
    while (std::getline(in, line)) {
        const std::string prefix = "ERROR: ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string rest = line.substr(prefix.size());
        int source = -1;
        unsigned line_no = 0;
        int consumed = 0;
        if (std::sscanf(rest.c_str(), "%d:%u: %n", &source, &line_no, &consumed) == 2 && consumed > 0) {
            // A source number that is no index into m_files, such as the layer's 4095, is reported
            // as "effect layer".
            const std::string file = source >= 0 && static_cast<std::size_t>(source) < program.m_files.size()
                                         ? program.m_files[static_cast<std::size_t>(source)]
                                         : std::string("effect layer");
            errors += format_error(file, line_no, rest.substr(static_cast<std::size_t>(consumed)));
        } else if (rest.find("compilation terminated") == std::string::npos &&
                   rest.find("compilation errors") == std::string::npos) {
            errors += format_error(program.m_files.empty() ? "" : program.m_files[0], 0, rest);
        }
        any = true;
    }
    if (!any)
        errors += format_error(program.m_files.empty() ? "" : program.m_files[0], 0, "GLSL program rejected");
}

bool parse_stage(glslang::TShader& shader, const fx_program& program, const std::string& source,
                 std::string& errors)
{
    // glslang keeps the pointer rather than a copy, so source and text must live until parse
    // returns.
    const char* text = source.c_str();
    shader.setStrings(&text, 1);
    // Version 330 and the core profile are defaults here: the first false lets the #version in the
    // source decide.
    if (shader.parse(GetDefaultResources(), 330, ECoreProfile, false, false, EShMsgDefault))
        return true;
    translate_log(program, shader.getInfoLog(), errors);
    return false;
}

}  // namespace

std::string glsl_type(const fx_parameter& p)
{
    if (p.is_texture())
        return {};
    // The row count alone makes the name, so it fits square matrices: 3 rows give mat3.
    if (p.m_rows > 1)
        return "mat" + std::to_string(p.m_rows);
    const char* scalar = p.m_type == fx_base_type::k_float ? "float" : p.m_type == fx_base_type::k_int ? "int" : "bool";
    if (p.m_columns == 1)
        return scalar;
    const char* prefix = p.m_type == fx_base_type::k_float ? "vec" : p.m_type == fx_base_type::k_int ? "ivec" : "bvec";
    return prefix + std::to_string(p.m_columns);
}

fx_glsl_program build_pass_program(const fx_program& program, const fx_pass& pass)
{
    // An empty name leaves the pointer null, and null selects the fixed-function text for that
    // stage.
    const fx_shader* vs = pass.m_vertex_shader.empty() ? nullptr : program.find_shader(pass.m_vertex_shader);
    const fx_shader* fs = pass.m_pixel_shader.empty() ? nullptr : program.find_shader(pass.m_pixel_shader);
    fx_glsl_program out;
    // The program's sampler order is kept, and both stages declare the same list. The stored
    // pointers lead into program.m_samplers, so the program must outlive the result and its
    // sampler list must not be reallocated.
    for (const fx_sampler& s : program.m_samplers)
        if (uses(vs, s.m_name) || uses(fs, s.m_name))
            out.m_samplers.push_back(&s);
    // Follows the fragment side alone; a fixed-function vertex stage does not set it.
    out.m_fixed_stage = fs == nullptr;
    out.m_vertex = vertex_source(program, vs, out.m_samplers);
    out.m_fragment = fragment_source(program, fs, out.m_samplers);
    return out;
}

bool compile_glsl(const fx_program& program, const fx_glsl_program& glsl, std::string& errors)
{
    init_glslang();
    glslang::TShader vertex(EShLangVertex);
    glslang::TShader fragment(EShLangFragment);
    // Both stages are parsed before the results are combined, so errors in the fragment stage are
    // reported even when the vertex stage fails.
    const bool v = parse_stage(vertex, program, glsl.m_vertex, errors);
    const bool f = parse_stage(fragment, program, glsl.m_fragment, errors);
    return v && f;
}

bool link_glsl(const fx_program& program, const fx_glsl_program& glsl, std::string& errors)
{
    init_glslang();
    glslang::TShader vertex(EShLangVertex);
    glslang::TShader fragment(EShLangFragment);
    // Stops at the first stage that fails, since there is nothing to link then.
    if (!parse_stage(vertex, program, glsl.m_vertex, errors) || !parse_stage(fragment, program, glsl.m_fragment, errors))
        return false;
    // Declared after the shaders so that it is destroyed before them, as glslang requires of a
    // program that refers to them.
    glslang::TProgram linked;
    linked.addShader(&vertex);
    linked.addShader(&fragment);
    if (linked.link(EShMsgDefault))
        return true;
    translate_log(program, linked.getInfoLog(), errors);
    return false;
}

}  // namespace d3dx
