/*
 * Stands in for a compiled effect, so that draw code can be tested by the calls it makes. Setters
 * and pass calls turn their arguments into text and end in note(), which appends the line to
 * m_calls and picks the result by comparing it with m_failing_call. Technique queries and getters
 * leave no trace and give fixed answers. A test sets m_passes, m_failing_call and m_probe before
 * drawing, then reads m_calls, m_matrices and m_textures.
 */
#pragma once

// An effect that notes every call that sets a value or runs a pass, as text, in
// order, and keeps the last value of each parameter. Scripted failures of its pass
// calls show how draw code unwinds.

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/d3dx/effect.h"

namespace vask::testing {

class recording_effect final : public d3dx::effect {
public:
    std::uint32_t add_ref() override { return ++m_refs; }
    // The creator holds the first reference, since the count starts at one. The result is copied
    // to a local because m_refs no longer exists after the delete.
    std::uint32_t release() override
    {
        const std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    d3dx::hresult get_device(d3d9::device** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }
    d3dx::hresult get_pool(d3dx::effect_pool** out) override
    {
        *out = nullptr;
        return d3d9::k_ok;
    }
    d3dx::handle get_technique_by_name(const char*) override { return nullptr; }
    d3dx::handle get_technique(std::uint32_t) override { return nullptr; }
    std::uint32_t get_technique_count() override { return 0; }
    const char* get_technique_name(d3dx::handle) override { return nullptr; }
    d3dx::handle get_current_technique() override { return nullptr; }
    d3dx::hresult set_technique(d3dx::handle) override { return note("set_technique"); }
    d3dx::hresult validate_technique(d3dx::handle) override { return d3d9::k_ok; }
    // S_FALSE counts as success in COM, so a caller must look at the null handle, not at a failure
    // code, to see that there is no technique.
    d3dx::hresult find_next_valid_technique(d3dx::handle, d3dx::handle* out) override
    {
        *out = nullptr;
        return d3d9::k_s_false;
    }

    // The pass count is written even when the call is scripted to fail. The flags are part of the
    // text, so flags of 0 are matched as "begin 0".
    d3dx::hresult begin(std::uint32_t* passes, std::uint32_t flags) override
    {
        *passes = m_passes;
        return note("begin " + std::to_string(flags));
    }
    // The probe's text is part of what m_failing_call must equal: with a probe that gives "2",
    // pass 0 is noted as "begin_pass 0 2", and "begin_pass 0" would not match.
    d3dx::hresult begin_pass(std::uint32_t pass) override { return note(probed("begin_pass " + std::to_string(pass))); }
    d3dx::hresult commit_changes() override { return note("commit_changes"); }
    d3dx::hresult end_pass() override { return note(probed("end_pass")); }
    d3dx::hresult end() override { return note(probed("end")); }

    d3dx::hresult set_float(const char* name, float value) override
    {
        return set(name, "float " + number(value));
    }
    // Array setters note the element count and drop the values, so a test can check the size but
    // not the contents.
    d3dx::hresult set_float_array(const char* name, const float*, std::uint32_t count) override
    {
        return set(name, "float[" + std::to_string(count) + "]");
    }
    d3dx::hresult set_int(const char* name, std::int32_t value) override
    {
        return set(name, "int " + std::to_string(value));
    }
    d3dx::hresult set_bool(const char* name, bool value) override
    {
        return set(name, std::string("bool ") + (value ? "true" : "false"));
    }
    d3dx::hresult set_vector(const char* name, const d3dx::vector4& v) override
    {
        return set(name, "vector " + number(v.x) + " " + number(v.y) + " " + number(v.z) + " " + number(v.w));
    }
    d3dx::hresult set_vector_array(const char* name, const d3dx::vector4*, std::uint32_t count) override
    {
        return set(name, "vector[" + std::to_string(count) + "]");
    }
    // The text says just "matrix", so values are compared through m_matrices. The value is stored
    // before the call is noted and is therefore kept even if the call fails.
    d3dx::hresult set_matrix(const char* name, const d3dx::matrix& value) override
    {
        m_matrices[name] = value;
        return set(name, "matrix");
    }
    d3dx::hresult set_matrix_array(const char* name, const d3dx::matrix*, std::uint32_t count) override
    {
        return set(name, "matrix[" + std::to_string(count) + "]");
    }
    // The pointer is kept without add_ref: whoever reads it from m_textures must see to it that
    // the texture still exists.
    d3dx::hresult set_texture(const char* name, d3d9::base_texture* value) override
    {
        m_textures[name] = value;
        return set(name, "texture");
    }

    d3dx::hresult get_float(const char*, float*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_int(const char*, std::int32_t*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_bool(const char*, bool*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_vector(const char*, d3dx::vector4*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix(const char*, d3dx::matrix*) override { return d3d9::k_e_fail; }
    d3dx::hresult get_matrix_array(const char*, d3dx::matrix*, std::uint32_t) override { return d3d9::k_e_fail; }
    d3dx::hresult get_texture(const char*, d3d9::base_texture** out) override
    {
        *out = nullptr;
        return d3d9::k_e_fail;
    }

    d3dx::hresult on_lost_device() override { return d3d9::k_ok; }
    d3dx::hresult on_reset_device() override { return d3d9::k_ok; }

    // %g drops trailing zeros and keeps six significant digits, so 1.0f becomes "1" and 0.5f
    // "0.5"; expected lines must be written that way.
    static std::string number(float v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }

    std::vector<std::string> m_calls;
    std::map<std::string, d3dx::matrix> m_matrices;
    std::map<std::string, d3d9::base_texture*> m_textures;
    std::uint32_t m_passes = 1;
    // The call (as noted) that fails with E_FAIL.
    std::string m_failing_call;
    // When set, every pass call is noted with what this gives appended (a draw count).
    std::function<std::string()> m_probe;

private:
    // Being private, it rules out instances on the stack or in a plain unique_ptr; they end
    // through release().
    ~recording_effect() override = default;

    std::string probed(std::string call) const { return m_probe ? call + " " + m_probe() : call; }
    d3dx::hresult set(const char* name, const std::string& what) { return note(std::string(name) + " = " + what); }
    // The line is stored before the comparison, so a failing call shows up in m_calls too. Each
    // call with the same text fails, not just the first.
    d3dx::hresult note(const std::string& call)
    {
        m_calls.push_back(call);
        return call == m_failing_call ? d3d9::k_e_fail : d3d9::k_ok;
    }

    std::uint32_t m_refs = 1;
};

}  // namespace vask::testing
