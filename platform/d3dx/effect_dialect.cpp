/*
 * Parses the preprocessed tokens of an effect file into an fx_program and looks up the result by
 * name. parse_effect_text() preprocesses the text and hands the tokens to parse_effect(), which
 * runs a recursive-descent parser over them, one top-level item at a time. Tables turn state,
 * value and type names into Direct3D 9 numbers and fx types. References are checked against the
 * program built so far, so parameters must precede the samplers and passes that use them, and
 * shaders the passes. The first error is added to the error text and ends the parse through an
 * exception that run() catches.
 */
#include "platform/d3dx/detail/effect_dialect.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>

namespace d3dx {

namespace {

// How a state's value is written.
enum class value_kind : std::uint8_t {
    // No row of k_enum_values has this kind, k_uint or k_float, so states of these three kinds
    // accept numbers and true or false but no other names.
    k_bool,
    k_uint,
    k_float,
    k_cmp,
    k_cull,
    k_fill,
    k_blend,
    k_blend_op,
    k_stencil_op,
    k_vertex_blend,
    k_texture_op,
    k_texture_arg,
    k_address,
    k_filter,
};

// Maps a state name to its Direct3D 9 number. The number is unique only within its kind: 1 is
// ColorOp as a stage state but AddressU as a sampler state, so m_kind and m_state must travel
// together.
struct state_info {
    const char* m_name;
    fx_state_kind m_kind;
    std::uint32_t m_state;
    // Selects the names state_value() accepts; k_float also makes it store float bits instead of
    // an integer.
    value_kind m_value;
};

// Every state the dialect accepts, by its effect-file name.
constexpr state_info k_states[] = {
    {"ZEnable", fx_state_kind::k_render, 7, value_kind::k_bool},
    {"FillMode", fx_state_kind::k_render, 8, value_kind::k_fill},
    {"ZWriteEnable", fx_state_kind::k_render, 14, value_kind::k_bool},
    {"AlphaTestEnable", fx_state_kind::k_render, 15, value_kind::k_bool},
    {"SrcBlend", fx_state_kind::k_render, 19, value_kind::k_blend},
    {"DestBlend", fx_state_kind::k_render, 20, value_kind::k_blend},
    {"CullMode", fx_state_kind::k_render, 22, value_kind::k_cull},
    {"ZFunc", fx_state_kind::k_render, 23, value_kind::k_cmp},
    {"AlphaRef", fx_state_kind::k_render, 24, value_kind::k_uint},
    {"AlphaFunc", fx_state_kind::k_render, 25, value_kind::k_cmp},
    {"AlphaBlendEnable", fx_state_kind::k_render, 27, value_kind::k_bool},
    {"FogEnable", fx_state_kind::k_render, 28, value_kind::k_bool},
    {"StencilEnable", fx_state_kind::k_render, 52, value_kind::k_bool},
    {"StencilFail", fx_state_kind::k_render, 53, value_kind::k_stencil_op},
    {"StencilZFail", fx_state_kind::k_render, 54, value_kind::k_stencil_op},
    {"StencilPass", fx_state_kind::k_render, 55, value_kind::k_stencil_op},
    {"StencilFunc", fx_state_kind::k_render, 56, value_kind::k_cmp},
    {"StencilRef", fx_state_kind::k_render, 57, value_kind::k_uint},
    {"StencilMask", fx_state_kind::k_render, 58, value_kind::k_uint},
    {"StencilWriteMask", fx_state_kind::k_render, 59, value_kind::k_uint},
    {"TextureFactor", fx_state_kind::k_render, 60, value_kind::k_uint},
    {"Lighting", fx_state_kind::k_render, 137, value_kind::k_bool},
    {"VertexBlend", fx_state_kind::k_render, 151, value_kind::k_vertex_blend},
    {"PointSize", fx_state_kind::k_render, 154, value_kind::k_float},
    {"IndexedVertexBlendEnable", fx_state_kind::k_render, 167, value_kind::k_bool},
    {"ColorWriteEnable", fx_state_kind::k_render, 168, value_kind::k_uint},
    {"BlendOp", fx_state_kind::k_render, 171, value_kind::k_blend_op},
    {"ScissorTestEnable", fx_state_kind::k_render, 174, value_kind::k_bool},
    {"SlopeScaleDepthBias", fx_state_kind::k_render, 175, value_kind::k_float},
    {"BlendFactor", fx_state_kind::k_render, 193, value_kind::k_uint},
    {"DepthBias", fx_state_kind::k_render, 195, value_kind::k_float},
    {"SeparateAlphaBlendEnable", fx_state_kind::k_render, 206, value_kind::k_bool},
    {"SrcBlendAlpha", fx_state_kind::k_render, 207, value_kind::k_blend},
    {"DestBlendAlpha", fx_state_kind::k_render, 208, value_kind::k_blend},
    {"BlendOpAlpha", fx_state_kind::k_render, 209, value_kind::k_blend_op},
    {"ColorOp", fx_state_kind::k_stage, 1, value_kind::k_texture_op},
    {"ColorArg1", fx_state_kind::k_stage, 2, value_kind::k_texture_arg},
    {"ColorArg2", fx_state_kind::k_stage, 3, value_kind::k_texture_arg},
    {"AlphaOp", fx_state_kind::k_stage, 4, value_kind::k_texture_op},
    {"AlphaArg1", fx_state_kind::k_stage, 5, value_kind::k_texture_arg},
    {"AlphaArg2", fx_state_kind::k_stage, 6, value_kind::k_texture_arg},
    {"TexCoordIndex", fx_state_kind::k_stage, 11, value_kind::k_uint},
    {"TextureTransformFlags", fx_state_kind::k_stage, 24, value_kind::k_uint},
    {"AddressU", fx_state_kind::k_sampler, 1, value_kind::k_address},
    {"AddressV", fx_state_kind::k_sampler, 2, value_kind::k_address},
    {"AddressW", fx_state_kind::k_sampler, 3, value_kind::k_address},
    {"BorderColor", fx_state_kind::k_sampler, 4, value_kind::k_uint},
    {"MagFilter", fx_state_kind::k_sampler, 5, value_kind::k_filter},
    {"MinFilter", fx_state_kind::k_sampler, 6, value_kind::k_filter},
    {"MipFilter", fx_state_kind::k_sampler, 7, value_kind::k_filter},
    {"MipMapLodBias", fx_state_kind::k_sampler, 8, value_kind::k_float},
    {"MaxMipLevel", fx_state_kind::k_sampler, 9, value_kind::k_uint},
    {"MaxAnisotropy", fx_state_kind::k_sampler, 10, value_kind::k_uint},
    {"SRGBTexture", fx_state_kind::k_sampler, 11, value_kind::k_bool},
    {"Texture", fx_state_kind::k_texture, 0, value_kind::k_uint},
};

// Names repeat between kinds with different numbers: Zero is 1 as a blend but 2 as a stencil
// operation, and None is 1 for culling but 0 as a filter. A lookup therefore needs the kind as
// well as the name.
struct enum_value {
    value_kind m_kind;
    const char* m_name;
    std::uint32_t m_value;
};

// The enumerated values, as Direct3D 9 numbers them.
constexpr enum_value k_enum_values[] = {
    {value_kind::k_cmp, "Never", 1}, {value_kind::k_cmp, "Less", 2}, {value_kind::k_cmp, "Equal", 3},
    {value_kind::k_cmp, "LessEqual", 4}, {value_kind::k_cmp, "Greater", 5}, {value_kind::k_cmp, "NotEqual", 6},
    {value_kind::k_cmp, "GreaterEqual", 7}, {value_kind::k_cmp, "Always", 8},
    {value_kind::k_cull, "None", 1}, {value_kind::k_cull, "CW", 2}, {value_kind::k_cull, "CCW", 3},
    {value_kind::k_fill, "Point", 1}, {value_kind::k_fill, "Wireframe", 2}, {value_kind::k_fill, "Solid", 3},
    {value_kind::k_blend, "Zero", 1}, {value_kind::k_blend, "One", 2}, {value_kind::k_blend, "SrcColor", 3},
    {value_kind::k_blend, "InvSrcColor", 4}, {value_kind::k_blend, "SrcAlpha", 5},
    {value_kind::k_blend, "InvSrcAlpha", 6}, {value_kind::k_blend, "DestAlpha", 7},
    {value_kind::k_blend, "InvDestAlpha", 8}, {value_kind::k_blend, "DestColor", 9},
    {value_kind::k_blend, "InvDestColor", 10}, {value_kind::k_blend, "SrcAlphaSat", 11},
    {value_kind::k_blend, "BlendFactor", 14}, {value_kind::k_blend, "InvBlendFactor", 15},
    {value_kind::k_blend_op, "Add", 1}, {value_kind::k_blend_op, "Subtract", 2},
    {value_kind::k_blend_op, "RevSubtract", 3}, {value_kind::k_blend_op, "Min", 4},
    {value_kind::k_blend_op, "Max", 5},
    {value_kind::k_stencil_op, "Keep", 1}, {value_kind::k_stencil_op, "Zero", 2},
    {value_kind::k_stencil_op, "Replace", 3}, {value_kind::k_stencil_op, "IncrSat", 4},
    {value_kind::k_stencil_op, "DecrSat", 5}, {value_kind::k_stencil_op, "Invert", 6},
    {value_kind::k_stencil_op, "Incr", 7}, {value_kind::k_stencil_op, "Decr", 8},
    {value_kind::k_vertex_blend, "Disable", 0}, {value_kind::k_vertex_blend, "1Weights", 1},
    {value_kind::k_vertex_blend, "2Weights", 2}, {value_kind::k_vertex_blend, "3Weights", 3},
    {value_kind::k_vertex_blend, "Tweening", 255}, {value_kind::k_vertex_blend, "0Weights", 256},
    {value_kind::k_texture_op, "Disable", 1}, {value_kind::k_texture_op, "SelectArg1", 2},
    {value_kind::k_texture_op, "SelectArg2", 3}, {value_kind::k_texture_op, "Modulate", 4},
    {value_kind::k_texture_op, "Modulate2x", 5}, {value_kind::k_texture_op, "Modulate4x", 6},
    {value_kind::k_texture_op, "Add", 7}, {value_kind::k_texture_op, "AddSigned", 8},
    {value_kind::k_texture_op, "AddSigned2x", 9}, {value_kind::k_texture_op, "Subtract", 10},
    {value_kind::k_texture_op, "AddSmooth", 11}, {value_kind::k_texture_op, "BlendDiffuseAlpha", 12},
    {value_kind::k_texture_op, "BlendTextureAlpha", 13}, {value_kind::k_texture_op, "BlendFactorAlpha", 14},
    {value_kind::k_texture_arg, "Diffuse", 0}, {value_kind::k_texture_arg, "Current", 1},
    {value_kind::k_texture_arg, "Texture", 2}, {value_kind::k_texture_arg, "TFactor", 3},
    {value_kind::k_texture_arg, "Specular", 4}, {value_kind::k_texture_arg, "Temp", 5},
    {value_kind::k_texture_arg, "Constant", 6},
    {value_kind::k_address, "Wrap", 1}, {value_kind::k_address, "Mirror", 2}, {value_kind::k_address, "Clamp", 3},
    {value_kind::k_address, "Border", 4}, {value_kind::k_address, "MirrorOnce", 5},
    {value_kind::k_filter, "None", 0}, {value_kind::k_filter, "Point", 1}, {value_kind::k_filter, "Linear", 2},
    {value_kind::k_filter, "Anisotropic", 3},
};

// Bounds a parameter array, and with it the number of words a single initial value can be spread
// over.
constexpr std::uint32_t k_max_array_elements = 4096;
// Highest N in register(cN). A value must also end by this register, not just start there.
constexpr std::uint32_t k_max_register = 255;
// Highest index a stage state or a pass texture may carry, which gives stages 0 to 7.
constexpr std::uint32_t k_max_stage = 7;

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has.
bool same_ignoring_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, so a char above
               // 0x7F must become unsigned first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Names match in any case, so zenable finds ZEnable. The pointer refers to the constant table and
// stays valid; null means the dialect has no such state.
const state_info* find_state(std::string_view name)
{
    for (const state_info& s : k_states)
        if (same_ignoring_case(s.m_name, name))
            return &s;
    return nullptr;
}

// An unknown name gives nothing rather than 0, because 0 is a real value, for example the Diffuse
// texture argument.
std::optional<std::uint32_t> find_enum(value_kind kind, std::string_view name)
{
    for (const enum_value& e : k_enum_values)
        if (e.m_kind == kind && same_ignoring_case(e.m_name, name))
            return e.m_value;
    return std::nullopt;
}

// Vectors have a single row, so float3 is 1 by 3, and just the matrices have more.
// upload_parameter() relies on this when it picks the matrix calls by row count.
struct type_info {
    const char* m_name;
    fx_base_type m_type;
    std::uint32_t m_rows;
    std::uint32_t m_columns;
};

// Some spellings share a shape: vector equals float4 and matrix equals float4x4. A shape that is
// absent here, such as float2x2, is reported as an unknown type.
constexpr type_info k_types[] = {
    {"float", fx_base_type::k_float, 1, 1},       {"float1", fx_base_type::k_float, 1, 1},
    {"float2", fx_base_type::k_float, 1, 2},      {"float3", fx_base_type::k_float, 1, 3},
    {"float4", fx_base_type::k_float, 1, 4},      {"vector", fx_base_type::k_float, 1, 4},
    {"float3x3", fx_base_type::k_float, 3, 3},    {"float4x4", fx_base_type::k_float, 4, 4},
    {"matrix", fx_base_type::k_float, 4, 4},      {"int", fx_base_type::k_int, 1, 1},
    {"int2", fx_base_type::k_int, 1, 2},          {"int3", fx_base_type::k_int, 1, 3},
    {"int4", fx_base_type::k_int, 1, 4},          {"bool", fx_base_type::k_bool, 1, 1},
    {"texture", fx_base_type::k_texture, 1, 1},   {"texture2D", fx_base_type::k_texture, 1, 1},
    {"texturecube", fx_base_type::k_texture_cube, 1, 1},
};

// Serves declarations and also initializer_values(), which uses it to recognise a constructor such
// as float4(...).
const type_info* find_type(std::string_view name)
{
    for (const type_info& t : k_types)
        if (same_ignoring_case(t.m_name, name))
            return &t;
    return nullptr;
}

// Carries no data: fail_at() has already written the message when it throws, and run() needs
// nothing but the unwinding.
struct parse_failure {};

// Works with one cursor, m_pos. A grammar method starts at the first token of its construct and
// leaves the cursor behind the last one. The token vector is not changed during the parse, so
// references from peek() and next() stay valid as the cursor moves, and an error can point back to
// an earlier token.
class parser {
public:
    // Keeps references to all three arguments, so they must outlive the parser.
    parser(fx_source& source, fx_program& out, std::string& errors)
        : m_tokens(source.m_tokens), m_out(out), m_errors(errors)
    {
        // Only the file names move; the tokens stay in the source, where m_tokens refers to them.
        // Error reports therefore look up file names in m_out.
        m_out.m_files = std::move(source.m_files);
    }

    // Stops at the first error and returns false, with the items completed before it left in
    // m_out. An empty token list succeeds.
    bool run()
    {
        try {
            while (!at_end())
                item();
        } catch (const parse_failure&) {
            return false;
        }
        return true;
    }

private:
    bool at_end() const { return m_pos >= m_tokens.size(); }
    const fx_token& peek(std::size_t ahead = 0) const
    {
        // A sentinel lets callers look past the end without a bounds check. It is neither an
        // identifier nor a number and its text is empty, so the grammar's tests fail on it.
        static const fx_token end_token{fx_token::kind::k_other, true, 0, 0, ""};
        return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : end_token;
    }
    const fx_token& next()
    {
        const fx_token& t = peek();
        // Without this check the sentinel would be handed out as a real token and the cursor would
        // run past the end.
        if (at_end())
            fail_here("unexpected end of file");
        ++m_pos;
        return t;
    }
    // Checks the bounds itself, so the end of the tokens matches no text at all. The comparison is
    // exact, so keywords are case-sensitive although state and type names are not.
    bool is(std::string_view text, std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_tokens.size() && m_tokens[m_pos + ahead].m_text == text;
    }
    // Moves the cursor only on a match, which lets callers try alternatives in turn.
    bool accept(std::string_view text)
    {
        if (!is(text))
            return false;
        ++m_pos;
        return true;
    }
    void expect(std::string_view text)
    {
        if (!accept(text))
            fail_here(std::string(1, '\'').append(text).append("' expected"));
    }
    std::string identifier(std::string_view what)
    {
        if (peek().m_kind != fx_token::kind::k_identifier)
            fail_here(std::string(what) + " expected");
        return next().m_text;
    }

    // Writes the message with the token's file and line, then throws. A file index beyond the list
    // falls back to the first name, so the list must not be empty when an error is reported.
    [[noreturn]] void fail_at(const fx_token& t, const std::string& text)
    {
        const std::string& file = t.m_file < m_out.m_files.size() ? m_out.m_files[t.m_file] : m_out.m_files[0];
        m_errors += format_error(file, t.m_line, text);
        throw parse_failure{};
    }
    [[noreturn]] void fail_here(const std::string& text)
    {
        // At the end there is no current token, so the last one lends its position, or a default
        // token if there were none.
        if (at_end()) {
            const fx_token last = m_tokens.empty() ? fx_token{} : m_tokens.back();
            fail_at(last, text + " at end of file");
        }
        fail_at(peek(), text + " before '" + peek().m_text + "'");
    }

    // Parameters, samplers and shaders share this one set, so a sampler cannot reuse a parameter's
    // name. technique() checks its names separately.
    void declare(const fx_token& at, const std::string& name)
    {
        if (!m_names.insert(name).second)
            fail_at(at, "'" + name + "' is declared twice");
    }

    // Looks at the first word without consuming it; the chosen method reads it again. Any other
    // word is tried as a parameter, so a misspelt keyword is reported as an unknown type.
    void item()
    {
        const fx_token& t = peek();
        if (t.m_text == "technique" || t.m_text == "technique10")
            technique();
        else if (t.m_text == "glsl_vertex" || t.m_text == "glsl_fragment")
            shader();
        else if (t.m_text == "sampler" || t.m_text == "sampler2D" || t.m_text == "samplerCUBE")
            sampler();
        else
            parameter();
    }

    // [shared] [uniform] TYPE NAME [ '[' N ']' ] [: register(cN) | : SEMANTIC] [= INIT] ;
    void parameter()
    {
        fx_parameter p;
        bool shared = false;
        // The qualifiers may come in any order and may repeat. uniform is accepted but leaves no
        // trace in the parameter.
        for (;;) {
            if (accept("shared"))
                shared = true;
            else if (!accept("uniform"))
                break;
        }
        const fx_token& type_token = peek();
        const std::string type_name = identifier("a declaration");
        const type_info* type = find_type(type_name);
        if (!type)
            fail_at(type_token, "unknown type '" + type_name + "'");
        const fx_token& name_token = peek();
        p.m_name = identifier("a parameter name");
        p.m_type = type->m_type;
        p.m_rows = type->m_rows;
        p.m_columns = type->m_columns;
        p.m_shared = shared;
        p.m_file = name_token.m_file;
        p.m_line = name_token.m_line;
        if (accept("[")) {
            const std::uint32_t n = unsigned_number();
            // assignment() takes a nonzero m_elements to mean an array, so [0] would read as a
            // plain parameter and is refused, while [1] is still an array.
            if (n == 0 || n > k_max_array_elements)
                fail_at(name_token, "array size of '" + p.m_name + "' out of range");
            if (p.is_texture())
                fail_at(name_token, "texture arrays are not supported");
            p.m_elements = n;
            expect("]");
        }
        if (accept(":")) {
            if (accept("register")) {
                expect("(");
                const fx_token& reg = next();
                if (reg.m_text.size() < 2 || (reg.m_text[0] != 'c' && reg.m_text[0] != 'C'))
                    fail_at(reg, "only vertex constant registers (cN) are supported");
                std::uint32_t n = 0;
                // The digits must reach the end of the token, so c1x is refused. A value takes one
                // register for every four words, rounded up: a float4x4 has 16 words and needs 4,
                // so c252 fits with 252 + 4 = 256, while c253 gives 257 and fails.
                const auto r = std::from_chars(reg.m_text.data() + 1, reg.m_text.data() + reg.m_text.size(), n);
                if (r.ec != std::errc{} || r.ptr != reg.m_text.data() + reg.m_text.size() || n > k_max_register ||
                    p.m_type != fx_base_type::k_float ||
                    n + (p.word_count() + 3) / 4 > k_max_register + 1)
                    fail_at(reg, "bad register for '" + p.m_name + "'");
                // link_gl_pass() looks up a uniform just for parameters whose register is below
                // zero; the others come from the built-in block.
                p.m_register = static_cast<std::int32_t>(n);
                expect(")");
            } else {
                // The semantic must be an identifier but is then dropped.
                identifier("a semantic");
            }
        }
        if (accept("=")) {
            if (p.is_texture())
                fail_at(name_token, "a texture parameter has no default");
            initializer(p);
        }
        expect(";");
        // The name is claimed before the parameter is stored, so a duplicate does not reach m_out
        // and find_parameter() has at most one match.
        declare(name_token, p.m_name);
        m_out.m_parameters.push_back(std::move(p));
    }

    // A number, a {list}, or TYPE(list); nested braces flatten.
    void initializer(fx_parameter& p)
    {
        std::vector<std::uint32_t> words;
        const fx_token& at = peek();
        initializer_values(p, words, 0);
        // A single value fills the whole parameter, so float4 x = 1 gives four ones, and an array
        // gets it in each component of its elements. Otherwise the count must match exactly: two
        // values for a float4 fail, and so does an empty list.
        if (words.size() == 1 && p.word_count() > 1)
            words.resize(p.word_count(), words[0]);
        if (words.size() != p.word_count())
            fail_at(at, "'" + p.m_name + "' needs " + std::to_string(p.word_count()) + " initial values");
        p.m_default = std::move(words);
    }

    // Handles one item and appends its values in written order whatever the nesting, so {float3(1,
    // 2, 3), 4} yields the four words of a float4. depth counts the lists around the item.
    void initializer_values(const fx_parameter& p, std::vector<std::uint32_t>& words, int depth)
    {
        // Bounds the recursion: a value may sit inside four lists, but not five.
        if (depth > 4)
            fail_here("initializer nested too deeply");
        if (accept("{")) {
            if (!is("}")) {
                do {
                    // Allows a trailing comma, as in {1, 2, }. The parenthesised form below does
                    // not and would ask for a number there.
                    if (is("}"))
                        break;
                    initializer_values(p, words, depth + 1);
                } while (accept(","));
            }
            expect("}");
            return;
        }
        // The type name only opens a list here; its shape is not compared with the parameter's.
        // The cursor then skips both the name and the parenthesis.
        if (peek().m_kind == fx_token::kind::k_identifier && find_type(peek().m_text) && is("(", 1)) {
            m_pos += 2;
            if (!is(")")) {
                do
                    initializer_values(p, words, depth + 1);
                while (accept(","));
            }
            expect(")");
            return;
        }
        // Refusing the surplus at once keeps the vector no longer than the parameter, however long
        // the list is.
        if (words.size() >= p.word_count())
            fail_here("too many initial values for '" + p.m_name + "'");
        const double v = scalar();
        switch (p.m_type) {
        case fx_base_type::k_float:
            // Keeps the bit pattern, so 1.0 is stored as 0x3F800000 and upload_parameter() can
            // read the words as floats.
            words.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
            break;
        case fx_base_type::k_int:
            // Converting a double outside the int32_t range is undefined, so it is clamped first:
            // 3000000000 becomes 2147483647. A fraction is cut off, 2.7 to 2.
            words.push_back(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0))));
            break;
        default:
            // This is the bool case, since parameter() refuses a default for textures.
            words.push_back(v != 0 ? 1 : 0);
            break;
        }
    }

    // A signed number or true / false.
    double scalar()
    {
        // These words count as 1 and 0 for any type, so they also work in a float initializer.
        // They take no sign.
        if (accept("true") || accept("TRUE"))
            return 1;
        if (accept("false") || accept("FALSE"))
            return 0;
        // The sign is expected as a token of its own, and at most one is read.
        bool negative = false;
        if (accept("-"))
            negative = true;
        else
            accept("+");
        if (peek().m_kind != fx_token::kind::k_number)
            fail_here("a number expected");
        const fx_token& t = next();
        const std::optional<double> v = number_value(t.m_text);
        if (!v)
            fail_at(t, "bad number '" + t.m_text + "'");
        return negative ? -*v : *v;
    }

    // Takes a copy because it strips suffixes from the text. Returns nothing if no digits remain,
    // characters are left over or an integer exceeds 32 bits.
    static std::optional<double> number_value(std::string text)
    {
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        // f and h are suffixes on decimal numbers only: 1.5f becomes 1.5, but in 0x1F the F is a
        // digit and the value is 31.
        while (!text.empty() && (text.back() == 'u' || text.back() == 'U' || text.back() == 'l' ||
                                 text.back() == 'L' || (!hex && (text.back() == 'f' || text.back() == 'F' ||
                                                                 text.back() == 'h' || text.back() == 'H'))))
            text.pop_back();
        if (text.empty())
            return std::nullopt;
        char* end = nullptr;
        if (hex || text.find_first_of(".eE") == std::string::npos) {
            // Base 0 lets the prefix choose the base, so 0x10 is 16 and 010 is octal 8. A double
            // holds any 32-bit integer exactly, so returning one loses nothing.
            const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
            if (*end != '\0' || v > 0xFFFFFFFFull)
                return std::nullopt;
            return static_cast<double>(v);
        }
        const double v = std::strtod(text.c_str(), &end);
        if (*end != '\0')
            return std::nullopt;
        return v;
    }

    // Reads array sizes and state indices, which must be whole: 4.0 passes as 4, while 4.5 is
    // refused.
    std::uint32_t unsigned_number()
    {
        const fx_token& t = peek();
        if (t.m_kind != fx_token::kind::k_number)
            fail_here("a number expected");
        next();
        const std::optional<double> v = number_value(t.m_text);
        if (!v || *v < 0 || *v != static_cast<double>(static_cast<std::uint32_t>(*v)))
            fail_at(t, "bad count '" + t.m_text + "'");
        return static_cast<std::uint32_t>(*v);
    }

    // STATE [ '[' N ']' ] = VALUE ;
    fx_assignment assignment(bool in_sampler)
    {
        const fx_token& name_token = peek();
        const std::string name = identifier("a state name");
        const state_info* info = find_state(name);
        // A sampler takes sampler states and Texture; a pass takes render states, stage states and
        // Texture. AddressU in a pass is therefore reported as unknown, although the table has it.
        const bool allowed =
            info && (in_sampler ? info->m_kind == fx_state_kind::k_sampler || info->m_kind == fx_state_kind::k_texture
                                : info->m_kind != fx_state_kind::k_sampler);
        if (!allowed)
            fail_at(name_token, "unknown state '" + name + "'");
        fx_assignment a;
        a.m_kind = info->m_kind;
        a.m_state = info->m_state;
        // Depends on the state alone, so it is filled in whether a literal or a parameter follows.
        a.m_float = info->m_value == value_kind::k_float;
        if (accept("[")) {
            // An index fits only stage states and Texture within a pass, as in ColorOp[1].
            if (info->m_kind == fx_state_kind::k_render || in_sampler)
                fail_at(name_token, "'" + name + "' takes no index");
            a.m_index = unsigned_number();
            if (a.m_index > k_max_stage)
                fail_at(name_token, "stage of '" + name + "' out of range");
            expect("]");
        }
        expect("=");
        if (accept("<")) {
            const fx_token& p = peek();
            a.m_parameter = identifier("a parameter name");
            expect(">");
            const fx_parameter* param = m_out.find_parameter(a.m_parameter);
            if (!param)
                fail_at(p, "unknown parameter '" + a.m_parameter + "'");
            // Texture needs a texture parameter and the other states must not get one. Arrays are
            // refused because a state holds a single value.
            if ((info->m_kind == fx_state_kind::k_texture) != param->is_texture() || param->m_elements)
                fail_at(p, "'" + a.m_parameter + "' does not fit '" + name + "'");
        } else if (info->m_kind == fx_state_kind::k_texture) {
            fail_here("a texture parameter in angle brackets expected");
        } else {
            a.m_value = state_value(*info);
        }
        expect(";");
        return a;
    }

    // Returns the 32 bits to store. A name is looked up under the state's kind, but a number is
    // not compared with the named values; CullMode = 3 means the same as CullMode = CCW.
    std::uint32_t state_value(const state_info& info)
    {
        // true and false are identifiers too, but must go on to scalar(); otherwise ZEnable = true
        // would be looked up as an enumerated name and fail.
        if (peek().m_kind == fx_token::kind::k_identifier && !is("true") && !is("false") && !is("TRUE") &&
            !is("FALSE")) {
            const fx_token& t = next();
            const std::optional<std::uint32_t> v = find_enum(info.m_value, t.m_text);
            if (!v)
                fail_at(t, "'" + t.m_text + "' is no value of '" + info.m_name + "'");
            return *v;
        }
        const fx_token& at = peek();
        const double v = scalar();
        if (info.m_value == value_kind::k_float)
            return std::bit_cast<std::uint32_t>(static_cast<float>(v));
        // Accepts the signed and unsigned 32-bit ranges but no fractions. The bounds are tested
        // first so that the int64_t conversion is defined. Going through int64_t also turns -1
        // into 0xFFFFFFFF, whereas converting a negative double straight to unsigned is undefined.
        if (v < -2147483648.0 || v > 4294967295.0 || v != static_cast<double>(static_cast<std::int64_t>(v)))
            fail_at(at, "value of '" + std::string(info.m_name) + "' out of range");
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
    }

    // sampler NAME = sampler_state { Texture = <PARAM>; STATE = VALUE; ... } ;
    void sampler()
    {
        fx_sampler s;
        s.m_cube = next().m_text == "samplerCUBE";
        const fx_token& name_token = peek();
        s.m_name = identifier("a sampler name");
        expect("=");
        expect("sampler_state");
        expect("{");
        while (!accept("}")) {
            fx_assignment a = assignment(true);
            if (a.m_kind == fx_state_kind::k_texture) {
                s.m_texture = a.m_parameter;
                // Cannot be null, because assignment() has just found the same parameter.
                const fx_parameter* p = m_out.find_parameter(s.m_texture);
                // The parameter's type overrides the keyword, so a sampler2D given a texturecube
                // parameter becomes a cube sampler. With several Texture lines the last one wins.
                s.m_cube = p->m_type == fx_base_type::k_texture_cube;
            } else {
                s.m_states.push_back(a);
            }
        }
        expect(";");
        if (s.m_texture.empty())
            fail_at(name_token, "sampler '" + s.m_name + "' has no texture");
        declare(name_token, s.m_name);
        m_out.m_samplers.push_back(std::move(s));
    }

    // glsl_vertex NAME { BODY }: the body is kept as text with its lines.
    void shader()
    {
        fx_shader s;
        s.m_stage = next().m_text == "glsl_vertex" ? fx_stage::k_vertex : fx_stage::k_fragment;
        const fx_token& name_token = peek();
        s.m_name = identifier("a shader name");
        s.m_file = name_token.m_file;
        s.m_line = name_token.m_line;
        const fx_token& open = peek();
        expect("{");
        // Counts the opening brace already consumed. The body ends when the count returns to 0, so
        // nested braces are kept and the final one is not.
        std::uint32_t depth = 1;
        // The set drops repeats and hands the names to m_identifiers in sorted order.
        std::set<std::string> identifiers;
        std::uint32_t file = open.m_file;
        std::uint32_t line = open.m_line;
        // This directive and the newlines added below keep GLSL line numbers in step with the
        // effect file. Its second number is the file's index, as GLSL takes no file name here.
        s.m_body = "#line " + std::to_string(line) + " " + std::to_string(file) + "\n";
        for (;;) {
            if (at_end())
                fail_at(open, "shader '" + s.m_name + "' is not closed");
            const fx_token& t = next();
            if (t.m_text == "{")
                ++depth;
            else if (t.m_text == "}" && --depth == 0)
                break;
            if (t.m_kind == fx_token::kind::k_identifier)
                identifiers.insert(t.m_text);
            if (t.m_file != file || t.m_line < line || t.m_line > line + 16) {
                s.m_body += "\n#line " + std::to_string(t.m_line) + " " + std::to_string(t.m_file) + "\n";
                file = t.m_file;
                line = t.m_line;
            } else if (t.m_line > line) {
                s.m_body.append(t.m_line - line, '\n');
                line = t.m_line;
            } else if (t.m_space_before) {
                // One space stands for whatever separated the tokens on a line; without it, return
                // x would become returnx.
                s.m_body += ' ';
            }
            s.m_body += t.m_text;
        }
        s.m_body += '\n';
        s.m_identifiers.assign(identifiers.begin(), identifiers.end());
        declare(name_token, s.m_name);
        m_out.m_shaders.push_back(std::move(s));
    }

    // technique [NAME] { pass [NAME] { ... } ... }
    void technique()
    {
        // Skips the keyword item() has checked; technique10 gets no separate treatment.
        next();
        fx_technique t;
        const fx_token& name_token = peek();
        if (peek().m_kind == fx_token::kind::k_identifier)
            t.m_name = next().m_text;
        expect("{");
        while (!accept("}")) {
            if (!is("pass"))
                fail_here("'pass' expected");
            t.m_passes.push_back(pass());
        }
        // Technique names are compared only with each other, so one may equal a parameter's name.
        // Unnamed techniques may occur more than once.
        for (const fx_technique& other : m_out.m_techniques)
            if (!t.m_name.empty() && other.m_name == t.m_name)
                fail_at(name_token, "technique '" + t.m_name + "' is declared twice");
        m_out.m_techniques.push_back(std::move(t));
    }

    fx_pass pass()
    {
        expect("pass");
        fx_pass p;
        if (peek().m_kind == fx_token::kind::k_identifier)
            p.m_name = next().m_text;
        expect("{");
        while (!accept("}")) {
            // The shader slots are not in the state table, so they must be caught before
            // assignment(). Unlike state names, they are matched by exact case.
            if (is("VertexShader") || is("PixelShader")) {
                const bool vertex = next().m_text == "VertexShader";
                expect("=");
                const fx_token& at = peek();
                std::string name;
                // 0 and NULL leave the name empty, which the check after the loop treats like a
                // slot that was not assigned.
                if (at.m_kind == fx_token::kind::k_number && at.m_text == "0")
                    next();
                else if (accept("NULL") || accept("null")) {
                } else {
                    name = identifier("a shader name or 0");
                    const fx_shader* s = m_out.find_shader(name);
                    if (!s)
                        fail_at(at, "unknown shader '" + name + "'");
                    if ((s->m_stage == fx_stage::k_vertex) != vertex)
                        fail_at(at, "'" + name + "' is no " + (vertex ? "vertex" : "fragment") + " shader");
                }
                expect(";");
                (vertex ? p.m_vertex_shader : p.m_pixel_shader) = name;
            } else {
                p.m_states.push_back(assignment(false));
            }
        }
        // Tested after the whole pass because the slots may be set in either order. The cursor is
        // already behind the closing brace, so stepping back one token puts the error there.
        if (p.m_vertex_shader.empty() && !p.m_pixel_shader.empty()) {
            const fx_token& at = m_pos > 0 ? m_tokens[m_pos - 1] : peek();
            fail_at(at, "a fragment shader needs a vertex shader in pass '" + p.m_name + "'");
        }
        return p;
    }

    const std::vector<fx_token>& m_tokens;
    std::size_t m_pos = 0;
    fx_program& m_out;
    std::string& m_errors;
    std::set<std::string> m_names;
};

}  // namespace

// Matches by exact case. The pointer aims into m_parameters, so it may dangle once another
// parameter is added.
const fx_parameter* fx_program::find_parameter(std::string_view name) const
{
    for (const fx_parameter& p : m_parameters)
        if (p.m_name == name)
            return &p;
    return nullptr;
}

// pass() calls this during the parse, when it sees only the shaders declared so far.
const fx_shader* fx_program::find_shader(std::string_view name) const
{
    for (const fx_shader& s : m_shaders)
        if (s.m_name == name)
            return &s;
    return nullptr;
}

// Null means no such name; as with the other lookups, the pointer may dangle once the vector
// grows.
const fx_sampler* fx_program::find_sampler(std::string_view name) const
{
    for (const fx_sampler& s : m_samplers)
        if (s.m_name == name)
            return &s;
    return nullptr;
}

bool parse_effect(fx_source source, fx_program& out, std::string& errors)
{
    // Must come before the parser is built, because its constructor moves the file names into out
    // and a later reset would lose them.
    out = fx_program{};
    parser p(source, out, errors);
    return p.run();
}

// If preprocessing fails, parse_effect() does not run and does not reset out; after a parse error,
// out holds the items read before it.
bool parse_effect_text(std::string_view main_name, std::string_view text, const macro* macros, include* includes,
                       fx_program& out, std::string& errors)
{
    fx_source source;
    if (!preprocess_effect(main_name, text, macros, includes, source, errors))
        return false;
    return parse_effect(std::move(source), out, errors);
}

}  // namespace d3dx
