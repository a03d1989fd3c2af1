#pragma once

// The two scopes every draw routine runs effects in: the pass loop of the current
// technique, ended also when an exception leaves the routine, and a technique
// switched by name for the length of a scope.

#include <cstdint>
#include <string>

#include "engine/core/resource_cache.h"
#include "platform/d3dx/effect.h"

namespace vask {

using effect_entry = resource_entry<d3dx::effect>;

// for (effect_pass_scope passes(entry); passes.more(); passes.next()) draw ...;
class effect_pass_scope {
public:
    // Begin, then BeginPass(0) (also for a technique without passes). Throws the
    // Direct3D error on failure; a failing BeginPass ends the effect first.
    explicit effect_pass_scope(effect_entry& effect);
    // EndPass when the loop was left early, then End. Throws on failure unless an
    // exception is already leaving the scope (then the failure is only logged).
    ~effect_pass_scope() noexcept(false);
    effect_pass_scope(const effect_pass_scope&) = delete;
    effect_pass_scope& operator=(const effect_pass_scope&) = delete;

    // EndPass, then BeginPass of the next pass while one is left.
    void next();
    bool more() const { return m_pass < m_pass_count; }
    std::uint32_t pass() const { return m_pass; }
    std::uint32_t pass_count() const { return m_pass_count; }

private:
    d3dx::effect* m_effect;
    std::uint32_t m_pass = 0;
    std::uint32_t m_pass_count = 0;
    int m_exceptions;
};

class technique_scope {
public:
    // Switches to the named technique when the effect has it.
    technique_scope(effect_entry*& effect, const std::string& technique);
    // Switches back to the technique current before, on the effect the handle holds now.
    ~technique_scope();
    technique_scope(const technique_scope&) = delete;
    technique_scope& operator=(const technique_scope&) = delete;

private:
    effect_entry*& m_effect;
    d3dx::handle m_previous;
};

}  // namespace vask
