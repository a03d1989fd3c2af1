/*
 * Turns effect text into an effect object that sets device states, textures, vertex constants and
 * GL uniforms pass by pass. Both creation functions end in create_from_text, which parses the
 * text, constructs an effect_impl and runs its init. Parameter setters change value slots only;
 * begin saves the device states the technique touches, begin_pass applies a pass, commit_changes
 * sends on values set since then, and end restores what begin saved. A shared parameter's slot
 * also belongs to the pool, so effects created with that pool see one value, while each effect
 * tracks for itself which versions it has sent.
 */
#include "platform/d3dx/effect.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <tuple>

#include "platform/d3d9/detail/gl_program_hook.h"
#include "platform/d3dx/buffer.h"
#include "platform/d3dx/detail/effect_dialect.h"
#include "platform/d3dx/detail/effect_gl.h"
#include "platform/d3dx/detail/effect_glsl.h"
#include "platform/win32/detail/ref_counted.h"
#include "platform/win32/system.h"

namespace d3dx {

namespace {

// One parameter's value, the effect's own or a pool's.
struct value_slot {
    // For a shared slot this is the declaration of the effect that first brought the name into the
    // pool; later effects are compared with it.
    fx_parameter m_decl;
    // Sized once by make_slot and never resized, so the setters' bounds checks against the
    // declaration also hold for this vector.
    std::vector<std::uint32_t> m_words;
    // The slot owns one reference to the texture; null means none is set.
    d3d9::base_texture* m_texture = nullptr;
    // Raised by every set that changes the value.
    std::uint64_t m_version = 1;

    // Not copyable, because a copy would release the same texture reference a second time.
    value_slot() = default;
    value_slot(const value_slot&) = delete;
    value_slot& operator=(const value_slot&) = delete;
    ~value_slot()
    {
        if (m_texture)
            m_texture->release();
    }

    // Writes the first words of the value.
    void write(std::span<const std::uint32_t> words)
    {
        // Bits are compared, not numbers, so 0.0 and -0.0 count as a change. Setting an equal
        // value leaves the version alone and so causes no later upload. The span must not be
        // longer than m_words, which the callers check; an empty one compares equal and does
        // nothing.
        if (std::equal(words.begin(), words.end(), m_words.begin()))
            return;
        // A shorter span changes only the leading words: writing 2 words to a four-component
        // vector leaves the last 2 as they were.
        std::copy(words.begin(), words.end(), m_words.begin());
        ++m_version;
    }
};

// Decides whether two effects can share one slot. The register and the default value are left out
// on purpose: each effect reads the register from its own declaration, and the default matters
// only to the effect that creates the slot.
bool same_type(const fx_parameter& a, const fx_parameter& b)
{
    return std::tie(a.m_type, a.m_rows, a.m_columns, a.m_elements) ==
           std::tie(b.m_type, b.m_rows, b.m_columns, b.m_elements);
}

std::shared_ptr<value_slot> make_slot(const fx_parameter& p)
{
    auto slot = std::make_shared<value_slot>();
    slot->m_decl = p;
    slot->m_words = p.m_default;
    // Fills up a missing or short default with zeros: a 4 x 4 float matrix without an initial
    // value gets 16 zero words. Textures get no words at all, so code that reads m_words[0] must
    // rule them out first.
    slot->m_words.resize(p.is_texture() ? 0 : p.word_count(), 0);
    return slot;
}

// Holds the shared values by parameter name. The slots are shared pointers because the pool and
// the effects using it both hold them. The transparent comparator allows lookups without building
// a std::string.
class pool_impl final : public win32::ref_counted<effect_pool> {
public:
    std::map<std::string, std::shared_ptr<value_slot>, std::less<>> m_values;
};

std::uint32_t float_word(float v) { return std::bit_cast<std::uint32_t>(v); }
float word_float(std::uint32_t w) { return std::bit_cast<float>(w); }

// A scalar converted to the parameter's base type, as D3DX converts between them.
std::uint32_t convert(fx_base_type type, double v)
{
    switch (type) {
    case fx_base_type::k_float:
        return float_word(static_cast<float>(v));
    case fx_base_type::k_int:
        // The clamp keeps the cast within the range of a 32-bit integer, and the cast drops the
        // fraction: 2.9 becomes 2, and -2.9 becomes -2, stored as 0xFFFFFFFE.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)));
    default:
        // For booleans anything other than zero counts as true, so 0.5 gives 1 and is not
        // truncated to 0 first.
        return v != 0 ? 1 : 0;
    }
}

// The reverse of convert. A double holds every float and every 32-bit integer exactly, so the step
// through it loses nothing.
double as_double(fx_base_type type, std::uint32_t w)
{
    switch (type) {
    case fx_base_type::k_float:
        return word_float(w);
    case fx_base_type::k_int:
        return static_cast<std::int32_t>(w);
    default:
        return w != 0 ? 1 : 0;
    }
}

// Names one device state. The defaulted ordering lets a std::set drop duplicates, so a state
// assigned by several passes is saved once.
struct state_key {
    fx_state_kind m_kind;
    std::uint32_t m_index;
    std::uint32_t m_state;
    friend auto operator<=>(const state_key&, const state_key&) = default;
};

// Hands the messages to the caller as a zero-terminated buffer. A caller that passes no errors
// pointer is not a failure, and empty text leaves the pointer null instead of creating an empty
// buffer.
hresult set_errors(buffer** errors, const std::string& text)
{
    if (!errors)
        return d3d9::k_ok;
    *errors = nullptr;
    if (text.empty())
        return d3d9::k_ok;
    buffer* b = nullptr;
    // One byte more than the text, for the closing zero that the copy below includes.
    const hresult hr = create_buffer(static_cast<std::uint32_t>(text.size() + 1), &b);
    if (d3d9::failed(hr))
        return hr;
    std::memcpy(b->get_buffer_pointer(), text.c_str(), text.size() + 1);
    *errors = b;
    return d3d9::k_ok;
}

// The effect itself: a parsed program, a value slot per parameter and a built GLSL program per
// pass. Calls must nest as begin, begin_pass, end_pass, end; m_begun and m_in_pass guard that
// order. The destructor is protected, so an object goes away through release and not through
// delete.
class effect_impl final : public win32::ref_counted<effect> {
public:
    effect_impl(d3d9::device* device, pool_impl* pool, fx_program program)
        : m_device(device), m_pool(pool), m_program(std::move(program))
    {
        // The effect keeps the device and the pool alive until its destructor releases both.
        m_device->add_ref();
        if (m_pool)
            m_pool->add_ref();
    }

    // Values, pool entries and shader checks; false with error lines.
    bool init(std::string& errors)
    {
        // Fills m_values in the order of m_program.m_parameters; the rest of the class relies on
        // the two sharing an index. A parameter marked shared is private all the same when the
        // effect was created without a pool.
        for (const fx_parameter& p : m_program.m_parameters) {
            if (!p.m_shared || !m_pool) {
                m_values.push_back(make_slot(p));
                continue;
            }
            auto found = m_pool->m_values.find(p.m_name);
            if (found == m_pool->m_values.end()) {
                // The first effect to bring a name into the pool decides its type and initial
                // value. A later effect takes over the slot with its current value, and its own
                // default is ignored.
                found = m_pool->m_values.emplace(p.m_name, make_slot(p)).first;
            } else if (!same_type(found->second->m_decl, p)) {
                errors += format_error(m_program.m_files[p.m_file], p.m_line,
                                       "shared parameter '" + p.m_name + "' differs from the pool's");
                return false;
            }
            m_values.push_back(found->second);
        }
        // Slot versions start at 1, so 0 means that nothing has been written to the registers yet.
        m_register_versions.assign(m_values.size(), 0);
        std::set<std::pair<std::string, std::string>> compiled;
        bool ok = true;
        for (const fx_technique& t : m_program.m_techniques) {
            auto& programs = m_programs.emplace_back();
            for (const fx_pass& p : t.m_passes) {
                // The result holds pointers to samplers, which is why it is built from the member
                // m_program, already in its final place, and why the sampler list must not change
                // afterwards.
                programs.push_back(build_pass_program(m_program, p));
                // Passes naming the same pair of shaders are compiled once, so their errors are
                // not listed twice. compile_glsl stands before "&& ok" so that it still runs after
                // an earlier failure and one attempt reports the errors of all programs.
                if (compiled.insert({p.m_vertex_shader, p.m_pixel_shader}).second)
                    ok = compile_glsl(m_program, programs.back(), errors) && ok;
            }
        }
        m_valid.assign(m_program.m_techniques.size(), -1);
        // On the real back-end the programs are linked in GL as techniques are
        // validated or begun.
        m_gl = d3d9::gl::make_device_context_current(m_device);
        if (m_gl)
            for (const auto& passes : m_programs)
                m_gl_passes.emplace_back(passes.size());
        // The first technique is current from the start, so begin works without a call to
        // set_technique.
        if (!m_program.m_techniques.empty())
            m_current = 0;
        return ok;
    }

    hresult get_device(d3d9::device** out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        m_device->add_ref();
        *out = m_device;
        return d3d9::k_ok;
    }

    // An effect without a pool answers with a null pointer and success; otherwise the caller
    // receives a reference of its own to release.
    hresult get_pool(effect_pool** out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        if (m_pool)
            m_pool->add_ref();
        *out = m_pool;
        return d3d9::k_ok;
    }

    handle get_technique_by_name(const char* name) override
    {
        if (!name)
            return nullptr;
        for (const fx_technique& t : m_program.m_techniques)
            if (t.m_name == name)
                return to_handle(t);
        return nullptr;
    }

    handle get_technique(std::uint32_t index) override
    {
        return index < m_program.m_techniques.size() ? to_handle(m_program.m_techniques[index]) : nullptr;
    }

    std::uint32_t get_technique_count() override { return static_cast<std::uint32_t>(m_program.m_techniques.size()); }

    // The returned pointer belongs to the effect's program and is valid only as long as the effect
    // is.
    const char* get_technique_name(handle technique) override
    {
        const int i = index_of(technique);
        return i < 0 ? nullptr : m_program.m_techniques[static_cast<std::size_t>(i)].m_name.c_str();
    }

    handle get_current_technique() override
    {
        return m_current < 0 ? nullptr : to_handle(m_program.m_techniques[static_cast<std::size_t>(m_current)]);
    }

    hresult set_technique(handle technique) override
    {
        const int i = index_of(technique);
        // The technique is fixed between begin and end, since the saved states and m_pass refer to
        // the current one.
        if (i < 0 || m_begun)
            return d3d9::k_err_invalid_call;
        m_current = i;
        return d3d9::k_ok;
    }

    hresult validate_technique(handle technique) override
    {
        const int i = index_of(technique);
        if (i < 0)
            return d3d9::k_err_invalid_call;
        return valid(static_cast<std::size_t>(i)) ? d3d9::k_ok : d3d9::k_e_fail;
    }

    // Searches from the technique after the given one, or from the first when it is null: with the
    // handle of index 1 the search starts at index 2. When none is left it returns k_s_false,
    // which is not a failure code, with a null handle, so callers should look at the handle.
    hresult find_next_valid_technique(handle after, handle* out) override
    {
        if (!out)
            return d3d9::k_err_invalid_call;
        *out = nullptr;
        std::size_t start = 0;
        if (after) {
            const int i = index_of(after);
            if (i < 0)
                return d3d9::k_err_invalid_call;
            start = static_cast<std::size_t>(i) + 1;
        }
        for (std::size_t i = start; i < m_program.m_techniques.size(); ++i) {
            // Asking for validity may link the technique's programs, so the first walk through the
            // techniques can be slow; later walks use the stored answers.
            if (valid(i)) {
                *out = to_handle(m_program.m_techniques[i]);
                return d3d9::k_ok;
            }
        }
        return d3d9::k_s_false;
    }

    hresult begin(std::uint32_t* passes, std::uint32_t flags) override
    {
        if (m_begun || m_current < 0)
            return d3d9::k_err_invalid_call;
        m_saved.clear();
        m_saved_textures.clear();
        // With the flag set both lists stay empty, and restore_state in end then has nothing to
        // put back.
        if ((flags & k_fx_do_not_save_state) == 0)
            save_state();
        m_begun = true;
        if (passes)
            *passes = static_cast<std::uint32_t>(technique().m_passes.size());
        return d3d9::k_ok;
    }

    hresult begin_pass(std::uint32_t pass) override
    {
        if (!m_begun || m_in_pass || pass >= technique().m_passes.size())
            return d3d9::k_err_invalid_call;
        // A technique nobody validated beforehand is linked here, on its first pass. This happens
        // before m_in_pass is set, so a failure leaves the effect between passes, and end can
        // still be called.
        if (!valid(static_cast<std::size_t>(m_current)))
            return d3d9::k_e_fail;
        m_pass = pass;
        m_in_pass = true;
        apply_pass();
        return d3d9::k_ok;
    }

    // Sends on parameters changed since begin_pass. Render, stage and sampler states that take
    // their value from a parameter are not evaluated again; they keep what apply_pass gave them
    // until the next begin_pass.
    hresult commit_changes() override
    {
        if (!m_in_pass)
            return d3d9::k_err_invalid_call;
        bind_textures();
        write_registers(false);
        upload_gl();
        return d3d9::k_ok;
    }

    hresult end_pass() override
    {
        if (!m_in_pass)
            return d3d9::k_err_invalid_call;
        m_in_pass = false;
        // Only the GL program is given up here; the states the pass set stay on the device until
        // end restores them.
        leave_gl_program();
        return d3d9::k_ok;
    }

    hresult end() override
    {
        if (!m_begun)
            return d3d9::k_err_invalid_call;
        // A pass still open is closed as end_pass would do it, so that later draws do not run with
        // the effect's program.
        if (m_in_pass)
            leave_gl_program();
        m_in_pass = false;
        m_begun = false;
        restore_state();
        return d3d9::k_ok;
    }

    hresult set_float(const char* name, float value) override { return set_scalar(name, value); }
    hresult set_int(const char* name, std::int32_t value) override { return set_scalar(name, value); }
    hresult set_bool(const char* name, bool value) override { return set_scalar(name, value ? 1 : 0); }

    hresult set_float_array(const char* name, const float* values, std::uint32_t count) override
    {
        value_slot* s = numeric(name);
        // The count is in words over the whole value, so an array or a matrix can be filled as a
        // flat list. A null pointer is accepted with a count of 0, which changes nothing.
        if (!s || (!values && count) || count > s->m_decl.word_count())
            return d3d9::k_err_invalid_call;
        std::vector<std::uint32_t> words(count);
        for (std::uint32_t i = 0; i < count; ++i)
            words[i] = convert(s->m_decl.m_type, values[i]);
        s->write(words);
        return d3d9::k_ok;
    }

    hresult set_vector(const char* name, const vector4& value) override { return set_vector_array(name, &value, 1); }

    hresult set_vector_array(const char* name, const vector4* values, std::uint32_t count) override
    {
        value_slot* s = numeric(name);
        // Here the count is in array elements, and matrices are refused. A parameter that is not
        // an array counts as one element.
        if (!s || s->m_decl.m_rows != 1 || (!values && count) || count > s->m_decl.element_count())
            return d3d9::k_err_invalid_call;
        const std::uint32_t columns = s->m_decl.m_columns;
        std::vector<std::uint32_t> words(std::size_t{count} * columns);
        for (std::uint32_t i = 0; i < count; ++i) {
            const float v[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
            // Only the components the parameter has are taken, packed without gaps: for an array
            // of three-component vectors, element 1 fills words 3 to 5 and its w is dropped.
            for (std::uint32_t c = 0; c < columns; ++c)
                words[i * columns + c] = convert(s->m_decl.m_type, v[c]);
        }
        s->write(words);
        return d3d9::k_ok;
    }

    hresult set_matrix(const char* name, const matrix& value) override { return set_matrix_array(name, &value, 1); }

    hresult set_matrix_array(const char* name, const matrix* values, std::uint32_t count) override
    {
        value_slot* s = numeric(name);
        if (!s || s->m_decl.m_rows < 2 || s->m_decl.m_type != fx_base_type::k_float || (!values && count) ||
            count > s->m_decl.element_count())
            return d3d9::k_err_invalid_call;
        const std::uint32_t n = s->m_decl.m_rows;
        std::vector<std::uint32_t> words(std::size_t{count} * n * n);
        for (std::uint32_t i = 0; i < count; ++i)
            for (std::uint32_t r = 0; r < n; ++r)
                for (std::uint32_t c = 0; c < n; ++c)
                    words[(i * n + r) * n + c] = float_word(values[i].m[r][c]);
        s->write(words);
        return d3d9::k_ok;
    }

    hresult set_texture(const char* name, d3d9::base_texture* value) override
    {
        value_slot* s = slot(name);
        if (!s || !s->m_decl.is_texture())
            return d3d9::k_err_invalid_call;
        if (value) {
            const auto wanted = s->m_decl.m_type == fx_base_type::k_texture_cube ? d3d9::resource_type::k_cube_texture
                                                                                : d3d9::resource_type::k_texture;
            // The type must match the declaration, because a cube map and a 2-D texture are read
            // through different sampler types in the shader. Null passes and clears the parameter.
            if (value->get_type() != wanted)
                return d3d9::k_err_invalid_call;
        }
        if (value == s->m_texture)
            return d3d9::k_ok;
        // The new reference is taken before the old one is dropped, and the slot never holds a
        // texture it has no reference to.
        if (value)
            value->add_ref();
        if (s->m_texture)
            s->m_texture->release();
        s->m_texture = value;
        ++s->m_version;
        return d3d9::k_ok;
    }

    // Reads the first word only, converted from the parameter's type: a true boolean gives 1.0,
    // and a vector gives its x.
    hresult get_float(const char* name, float* out) override
    {
        value_slot* s = numeric(name);
        if (!s || !out)
            return d3d9::k_err_invalid_call;
        *out = static_cast<float>(as_double(s->m_decl.m_type, s->m_words[0]));
        return d3d9::k_ok;
    }

    hresult get_int(const char* name, std::int32_t* out) override
    {
        value_slot* s = numeric(name);
        if (!s || !out)
            return d3d9::k_err_invalid_call;
        *out = static_cast<std::int32_t>(as_double(s->m_decl.m_type, s->m_words[0]));
        return d3d9::k_ok;
    }

    hresult get_bool(const char* name, bool* out) override
    {
        value_slot* s = numeric(name);
        if (!s || !out)
            return d3d9::k_err_invalid_call;
        *out = as_double(s->m_decl.m_type, s->m_words[0]) != 0;
        return d3d9::k_ok;
    }

    hresult get_vector(const char* name, vector4* out) override
    {
        value_slot* s = numeric(name);
        if (!s || !out || s->m_decl.m_rows != 1)
            return d3d9::k_err_invalid_call;
        // Components the parameter lacks come back as 0, so a two-component vector gives (x, y, 0,
        // 0). Of an array only the first element is read.
        float v[4] = {};
        for (std::uint32_t c = 0; c < s->m_decl.m_columns; ++c)
            v[c] = static_cast<float>(as_double(s->m_decl.m_type, s->m_words[c]));
        *out = vector4(v[0], v[1], v[2], v[3]);
        return d3d9::k_ok;
    }

    hresult get_matrix(const char* name, matrix* out) override { return get_matrix_array(name, out, 1); }

    hresult get_matrix_array(const char* name, matrix* out, std::uint32_t count) override
    {
        value_slot* s = numeric(name);
        if (!s || s->m_decl.m_rows < 2 || (!out && count) || count > s->m_decl.element_count())
            return d3d9::k_err_invalid_call;
        const std::uint32_t n = s->m_decl.m_rows;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Starts from a default matrix, since a parameter smaller than 4 x 4 fills only its
            // upper-left part.
            out[i] = matrix();
            for (std::uint32_t r = 0; r < n; ++r)
                for (std::uint32_t c = 0; c < n; ++c)
                    out[i].m[r][c] = word_float(s->m_words[(i * n + r) * n + c]);
        }
        return d3d9::k_ok;
    }

    hresult get_texture(const char* name, d3d9::base_texture** out) override
    {
        value_slot* s = slot(name);
        if (!s || !out || !s->m_decl.is_texture())
            return d3d9::k_err_invalid_call;
        // The caller gets its own reference and must release it; an unset texture is returned as
        // null with success.
        if (s->m_texture)
            s->m_texture->add_ref();
        *out = s->m_texture;
        return d3d9::k_ok;
    }

    hresult on_lost_device() override { return d3d9::k_ok; }
    hresult on_reset_device() override { return d3d9::k_ok; }

protected:
    ~effect_impl() override
    {
        // An effect destroyed in the middle of a pass must first take its program off the device,
        // because that program is deleted next.
        if (m_in_pass)
            leave_gl_program();
        // Without the context (its window is gone) the programs went with it.
        if (!m_gl_passes.empty() && d3d9::gl::make_device_context_current(m_device))
            for (auto& passes : m_gl_passes)
                for (fx_gl_pass& p : passes)
                    delete_gl_pass(p);
        // Drop the values before the pool they may live in.
        m_values.clear();
        if (m_pool)
            m_pool->release();
        m_device->release();
    }

private:
    // A handle is the address of a technique in m_program, so the technique list must not grow or
    // move while handles are in use.
    handle to_handle(const fx_technique& t) const { return reinterpret_cast<handle>(&t); }

    // Compares a handle with the address of each technique and never dereferences it, so null or a
    // handle from another effect gives -1.
    int index_of(handle h) const
    {
        for (std::size_t i = 0; i < m_program.m_techniques.size(); ++i)
            if (h && to_handle(m_program.m_techniques[i]) == h)
                return static_cast<int>(i);
        return -1;
    }

    const fx_technique& technique() const { return m_program.m_techniques[static_cast<std::size_t>(m_current)]; }

    // Links all programs of a technique on the first question and keeps the answer in m_valid, so
    // repeated begin_pass calls cost only a lookup.
    bool valid(std::size_t technique)
    {
        if (m_valid[technique] < 0) {
            bool ok = true;
            if (m_gl) {
                // Linking needs the device's own GL context to be current, and another device may
                // have made its context current since init.
                ok = d3d9::gl::make_device_context_current(m_device);
                for (std::size_t p = 0; ok && p < m_programs[technique].size(); ++p) {
                    fx_gl_pass& pass = m_gl_passes[technique][p];
                    if (!pass.m_linked)
                        link_gl_pass(m_program, m_programs[technique][p], pass);
                    ok = pass.m_program != 0;
                }
            } else {
                // The link messages are dropped, because the callers have only a result code to
                // give back.
                std::string ignored;
                for (const fx_glsl_program& p : m_programs[technique])
                    ok = ok && link_glsl(m_program, p, ignored);
            }
            m_valid[technique] = ok ? 1 : 0;
        }
        return m_valid[technique] == 1;
    }

    // Finds a value by parameter name, as a linear search through the declarations. The pointer
    // stays valid while the effect lives, since m_values is filled only in init.
    value_slot* slot(const char* name)
    {
        if (!name)
            return nullptr;
        for (std::size_t i = 0; i < m_program.m_parameters.size(); ++i)
            if (m_program.m_parameters[i].m_name == name)
                return m_values[i].get();
        return nullptr;
    }

    // Rules out textures, whose m_words is empty; this is what lets the callers read m_words[0].
    value_slot* numeric(const char* name)
    {
        value_slot* s = slot(name);
        return s && !s->m_decl.is_texture() ? s : nullptr;
    }

    // Takes a double so that the float, integer and boolean setters can share one path. Only the
    // first word is written: on a vector this changes x and leaves the other components.
    hresult set_scalar(const char* name, double value)
    {
        value_slot* s = numeric(name);
        if (!s)
            return d3d9::k_err_invalid_call;
        const std::uint32_t word = convert(s->m_decl.m_type, value);
        s->write(std::span<const std::uint32_t>(&word, 1));
        return d3d9::k_ok;
    }

    // Gives the 32-bit value to set on the device, either the constant from the effect text or the
    // current value of the named parameter. That parameter must exist and must not be a texture,
    // as neither is tested here.
    std::uint32_t resolve(const fx_assignment& a)
    {
        if (a.m_parameter.empty())
            return a.m_value;
        value_slot* s = slot(a.m_parameter.c_str());
        const double v = as_double(s->m_decl.m_type, s->m_words[0]);
        // States that take float bits need the bit pattern and not the number: 1.0 is passed as
        // 0x3F800000.
        if (a.m_float)
            return float_word(static_cast<float>(v));
        // The range covers both signed and unsigned states, and the step through 64 bits keeps
        // negative numbers: -1 arrives as 0xFFFFFFFF, and so does 4294967295.
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::clamp(v, -2147483648.0, 4294967295.0)));
    }

    // The device states and texture units the current technique's passes touch.
    void collect(std::set<state_key>& states, std::set<std::uint32_t>& units) const
    {
        // Goes through all passes and not just the first, because saving happens once, in begin,
        // before it is known which passes the caller will run. A state a pass sets without its
        // being collected here would not be restored by end.
        for (std::size_t p = 0; p < technique().m_passes.size(); ++p) {
            for (const fx_assignment& a : technique().m_passes[p].m_states) {
                if (a.m_kind == fx_state_kind::k_texture)
                    units.insert(a.m_index);
                else
                    states.insert({a.m_kind, a.m_index, a.m_state});
            }
            const fx_glsl_program& glsl = m_programs[static_cast<std::size_t>(m_current)][p];
            for (std::uint32_t u = 0; u < glsl.m_samplers.size(); ++u) {
                // A sampler's unit is its position in the program's list; apply_pass and
                // bind_textures number the units in the same way.
                units.insert(u);
                for (const fx_assignment& a : glsl.m_samplers[u]->m_states)
                    states.insert({fx_state_kind::k_sampler, u, a.m_state});
            }
        }
    }

    std::uint32_t get(const state_key& k)
    {
        std::uint32_t v = 0;
        switch (k.m_kind) {
        case fx_state_kind::k_render:
            m_device->get_render_state(static_cast<d3d9::render_state>(k.m_state), v);
            break;
        case fx_state_kind::k_stage:
            m_device->get_texture_stage_state(k.m_index, static_cast<d3d9::texture_stage_state>(k.m_state), v);
            break;
        case fx_state_kind::k_sampler:
            m_device->get_sampler_state(k.m_index, static_cast<d3d9::sampler_state>(k.m_state), v);
            break;
        // Textures are object references and not 32-bit values, so they are saved in a list of
        // their own, and collect never makes a key of this kind.
        case fx_state_kind::k_texture:
            break;
        }
        return v;
    }

    void set(const state_key& k, std::uint32_t v)
    {
        switch (k.m_kind) {
        case fx_state_kind::k_render:
            m_device->set_render_state(static_cast<d3d9::render_state>(k.m_state), v);
            break;
        case fx_state_kind::k_stage:
            m_device->set_texture_stage_state(k.m_index, static_cast<d3d9::texture_stage_state>(k.m_state), v);
            break;
        case fx_state_kind::k_sampler:
            m_device->set_sampler_state(k.m_index, static_cast<d3d9::sampler_state>(k.m_state), v);
            break;
        case fx_state_kind::k_texture:
            break;
        }
    }

    void save_state()
    {
        std::set<state_key> states;
        std::set<std::uint32_t> units;
        collect(states, units);
        for (const state_key& k : states)
            m_saved.emplace_back(k, get(k));
        for (std::uint32_t u : units) {
            d3d9::base_texture* t = nullptr;
            m_device->get_texture(u, &t);
            // The reference that get_texture gave is kept with the entry, so the texture survives
            // until restore_state even if the caller releases it meanwhile. An empty unit is saved
            // as null and is emptied again on restore.
            m_saved_textures.emplace_back(u, t);
        }
    }

    void restore_state()
    {
        for (const auto& [k, v] : m_saved)
            set(k, v);
        for (const auto& [u, t] : m_saved_textures) {
            // The texture goes back to the device before the saved reference is dropped, so it
            // cannot be destroyed in between.
            m_device->set_texture(u, t);
            if (t)
                t->release();
        }
        m_saved.clear();
        m_saved_textures.clear();
    }

    const fx_glsl_program& pass_program() const
    {
        return m_programs[static_cast<std::size_t>(m_current)][m_pass];
    }

    // Puts a whole pass on the device. Pass states come first, then sampler states, textures and
    // registers, and GL last, because upload_gl reads the texture stage states, the texture factor
    // and texture 0 back from the device.
    void apply_pass()
    {
        const fx_pass& pass = technique().m_passes[m_pass];
        for (const fx_assignment& a : pass.m_states) {
            if (a.m_kind == fx_state_kind::k_texture)
                m_device->set_texture(a.m_index, slot(a.m_parameter.c_str())->m_texture);
            else
                set({a.m_kind, a.m_index, a.m_state}, resolve(a));
        }
        const fx_glsl_program& glsl = pass_program();
        for (std::uint32_t u = 0; u < glsl.m_samplers.size(); ++u)
            for (const fx_assignment& a : glsl.m_samplers[u]->m_states)
                set({fx_state_kind::k_sampler, u, a.m_state}, resolve(a));
        // Runs after the pass's own texture assignments, so on a unit that has both, the sampler's
        // texture is the one that stays.
        bind_textures();
        write_registers(true);
        upload_gl();
    }

    // The pass's GL program in use, with the parameters and fixed-function inputs
    // that differ from what it holds.
    void upload_gl()
    {
        if (!m_gl)
            return;
        fx_gl_pass& pass = m_gl_passes[static_cast<std::size_t>(m_current)][m_pass];
        // Uniforms go to the program in use, so nothing may be uploaded when the device does not
        // take this one.
        if (!d3d9::gl::set_pass_program(m_device, pass.m_program, pass.m_sampler_stages))
            return;
        // Has an effect only on the first use of the program; the pass remembers that its units
        // are set.
        set_sampler_units(pass);
        // Every parameter is offered each time, and upload_parameter compares versions for this
        // program. A value changed during one pass therefore still reaches the program of another
        // pass when that one is next applied.
        for (std::size_t i = 0; i < m_values.size(); ++i)
            upload_parameter(pass, i, m_program.m_parameters[i], m_values[i]->m_words, m_values[i]->m_version);
        // Only the emulated texture stage has these uniforms; a pass with its own fragment shader
        // skips the device queries.
        if (pass_program().m_fixed_stage)
            upload_fixed_inputs(pass, fixed_inputs());
    }

    // Texture stage 0 and the texture factor as the device holds them now.
    fx_fixed_inputs fixed_inputs()
    {
        using tss = d3d9::texture_stage_state;
        fx_fixed_inputs in{};
        // The order is that of fx_fixed_inputs: entries 0 to 2 are the colour operation and its
        // arguments, 3 to 5 the same for alpha. Entry 6 is the texture factor and entry 7 the
        // texture flag.
        const tss stage[] = {tss::k_color_op, tss::k_color_arg1, tss::k_color_arg2,
                             tss::k_alpha_op, tss::k_alpha_arg1, tss::k_alpha_arg2};
        for (std::size_t i = 0; i < std::size(stage); ++i)
            m_device->get_texture_stage_state(0, stage[i], in[i]);
        m_device->get_render_state(d3d9::render_state::k_texture_factor, in[6]);
        d3d9::base_texture* t = nullptr;
        m_device->get_texture(0, &t);
        if (t) {
            // A cube map counts as no texture here, as the emulated stage samples a 2-D one. With
            // an empty stage the entry keeps its initial 0.
            in[7] = t->get_type() == d3d9::resource_type::k_texture ? 1 : 0;
            t->release();
        }
        return in;
    }

    // Later draws use the device's own program again.
    void leave_gl_program()
    {
        if (m_gl)
            d3d9::gl::set_pass_program(m_device, 0, 0);
    }

    // Binds the texture each sampler names to that sampler's unit. A texture parameter that was
    // never set binds null, which empties the unit instead of leaving an earlier texture there.
    void bind_textures()
    {
        const fx_glsl_program& glsl = pass_program();
        for (std::uint32_t u = 0; u < glsl.m_samplers.size(); ++u)
            m_device->set_texture(u, slot(glsl.m_samplers[u]->m_texture.c_str())->m_texture);
    }

    // Parameters bound to registers: all of them when a pass begins, the changed
    // ones at CommitChanges, so a constant the caller set directly in between stays.
    void write_registers(bool all)
    {
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            const fx_parameter& p = m_program.m_parameters[i];
            value_slot& s = *m_values[i];
            // A negative register means the parameter is not bound to one. Versions are compared
            // for inequality against this effect's own record, so a shared value set through
            // another effect is noticed too.
            if (p.m_register < 0 || (!all && m_register_versions[i] == s.m_version))
                continue;
            // Constants are written in whole registers of four floats, so the length is rounded up
            // and padded with zeros: 3 words give 4 floats and one register, 5 words give 8 floats
            // and two, and a 4 x 4 matrix fills four.
            std::vector<float> data((s.m_words.size() + 3) / 4 * 4, 0.0f);
            for (std::size_t w = 0; w < s.m_words.size(); ++w)
                data[w] = word_float(s.m_words[w]);
            m_device->set_vertex_shader_constant_f(static_cast<std::uint32_t>(p.m_register), data.data(),
                                                   static_cast<std::uint32_t>(data.size() / 4));
            m_register_versions[i] = s.m_version;
        }
    }

    d3d9::device* m_device;
    pool_impl* m_pool;
    fx_program m_program;
    std::vector<std::shared_ptr<value_slot>> m_values;  // by parameter index
    std::vector<std::vector<fx_glsl_program>> m_programs;  // by technique, then pass
    std::vector<int> m_valid;  // by technique: -1 not checked yet
    bool m_gl = false;  // the device is of the real back-end
    std::vector<std::vector<fx_gl_pass>> m_gl_passes;  // by technique, then pass (real back-end)
    // By parameter index: the slot version last written to the vertex constants. It is kept here
    // and not in the slot, because a shared slot serves several effects.
    std::vector<std::uint64_t> m_register_versions;
    // Index of the current technique; -1 only when the effect has none, and begin then refuses to
    // start.
    int m_current = -1;
    bool m_begun = false;
    bool m_in_pass = false;
    // Has a meaning only while m_in_pass is true.
    std::uint32_t m_pass = 0;
    std::vector<std::pair<state_key, std::uint32_t>> m_saved;
    // Unit and texture, each non-null texture with a reference that restore_state releases.
    std::vector<std::pair<std::uint32_t, d3d9::base_texture*>> m_saved_textures;
};

// The common end of both creation functions, which have checked the pointers and set the output to
// null. The name is what error lines call the main file. The pool must come from
// create_effect_pool, since it is cast to pool_impl without a test.
hresult create_from_text(d3d9::device* device, std::string_view name, std::string_view text, const macro* macros,
                         include* includes, effect_pool* pool, effect** out, buffer** errors)
{
    std::string messages;
    fx_program program;
    if (!parse_effect_text(name, text, macros, includes, program, messages)) {
        set_errors(errors, messages);
        return d3d9::k_e_fail;
    }
    effect_impl* e = new effect_impl(device, static_cast<pool_impl*>(pool), std::move(program));
    if (!e->init(messages)) {
        // Runs the destructor, which gives back the device and pool references taken by the
        // constructor.
        e->release();
        set_errors(errors, messages);
        return d3d9::k_e_fail;
    }
    *out = e;
    return set_errors(errors, messages);
}

}  // namespace

hresult create_effect(d3d9::device* device, const void* data, std::uint32_t size, const macro* macros,
                      include* includes, std::uint32_t, effect_pool* pool, effect** out, buffer** errors)
{
    // Cleared before the arguments are checked, so the caller can test the pointer after any
    // result.
    if (errors)
        *errors = nullptr;
    if (!device || !out || (!data && size))
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    std::string_view text(static_cast<const char*>(data), size);
    // The caller's size may count a closing zero.
    text = text.substr(0, text.find('\0'));
    return create_from_text(device, "memory", text, macros, includes, pool, out, errors);
}

hresult create_effect_from_file(d3d9::device* device, const wchar_t* path, const macro* macros, include* includes,
                                std::uint32_t, effect_pool* pool, effect** out, buffer** errors)
{
    if (errors)
        *errors = nullptr;
    if (!device || !path || !out)
        return d3d9::k_err_invalid_call;
    *out = nullptr;
    const std::string os_path = win32::to_os_path(path);
    // Binary mode hands the bytes over as they are stored, without any translation of line ends.
    std::ifstream in(os_path, std::ios::binary);
    if (!in)
        return d3d9::k_err_not_found;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path serves as the file's name in messages, so an error reads as PATH(LINE). The view
    // into the local text is enough, as the parsed program keeps its own strings.
    return create_from_text(device, os_path, std::string_view(text).substr(0, text.find('\0')), macros, includes,
                            pool, out, errors);
}

// The pool starts empty; effects created with it add their shared parameters as they are
// initialised.
hresult create_effect_pool(effect_pool** out)
{
    if (!out)
        return d3d9::k_err_invalid_call;
    *out = new pool_impl();
    return d3d9::k_ok;
}

}  // namespace d3dx
