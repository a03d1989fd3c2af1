/*
 * Wraps the begin and end calls of an effect in objects, so that leaving a block closes what was
 * opened. The pass index doubles as state: below the pass count a pass is open, at the count none
 * is. A technique scope must be opened before the pass scope it is meant for, since the effect
 * begins with the technique current at that moment.
 */
#include "engine/render/effect_scopes.h"

#include <exception>

#include "engine/core/log_channels.h"
#include "engine/render/d3d_error.h"
#include "platform/d3d9/error_text.h"

namespace vask {

effect_pass_scope::effect_pass_scope(effect_entry& effect)
    : m_effect(effect.m_object), m_exceptions(std::uncaught_exceptions())
{
    d3d9::hresult hr = m_effect->begin(&m_pass_count, 0);
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Effect::Begin failed");
    hr = m_effect->begin_pass(0);
    if (d3d9::failed(hr)) {
        // The destructor will not run for a scope that was never made.
        m_effect->end();
        throw_d3d_error(hr, L"Effect::BeginPass failed");
    }
}

effect_pass_scope::~effect_pass_scope() noexcept(false)
{
    // Comparing with the count at construction detects a new exception, even if the scope was made
    // while another was in flight. Throwing during unwinding would terminate the program.
    const bool unwinding = std::uncaught_exceptions() > m_exceptions;
    const auto fail = [unwinding](d3d9::hresult hr, const wchar_t* text) {
        if (!unwinding)
            throw_d3d_error(hr, text);
        log_record(log_error()) << "Effect call failed while unwinding: " << d3d9::error_name(hr) << '\n';
    };
    // Leaving a two-pass loop during pass 1 gives 1 < 2, so that pass is ended; a finished loop
    // has 2 < 2 and skips this.
    if (m_pass < m_pass_count) {
        const d3d9::hresult hr = m_effect->end_pass();
        if (d3d9::failed(hr)) {
            // The effect is still ended, and the earlier EndPass failure is the one reported.
            m_effect->end();
            fail(hr, L"Effect::EndPass failed");
            return;
        }
    }
    const d3d9::hresult hr = m_effect->end();
    if (d3d9::failed(hr))
        fail(hr, L"Effect::End failed");
}

void effect_pass_scope::next()
{
    d3d9::hresult hr = m_effect->end_pass();
    if (d3d9::failed(hr))
        throw_d3d_error(hr, L"Effect::EndPass failed");
    ++m_pass;
    if (m_pass < m_pass_count) {
        hr = m_effect->begin_pass(m_pass);
        if (d3d9::failed(hr)) {
            // The pass did not begin: the destructor must not end it.
            m_pass = m_pass_count;
            throw_d3d_error(hr, L"Effect::BeginPass failed");
        }
    }
}

technique_scope::technique_scope(effect_entry*& effect, const std::string& technique)
    : m_effect(effect), m_previous(effect->m_object->get_current_technique())
{
    const d3dx::handle t = m_effect->m_object->get_technique_by_name(technique.c_str());
    // With an unknown name the current technique stays, and the destructor merely sets it again.
    if (t)
        m_effect->m_object->set_technique(t);
}

technique_scope::~technique_scope()
{
    m_effect->m_object->set_technique(m_previous);
}

}  // namespace vask
