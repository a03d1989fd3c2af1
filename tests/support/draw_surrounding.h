#pragma once

// Drawing one surrounding of a level as the arena draws them, for the tests that
// draw a level's parts one by one.

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "game/world/surrounding.h"
#include "platform/d3dx/effect.h"

namespace test_support {

// The camera's matrices on the material's effect, the material applied, then the
// surrounding inside the effect's passes.
inline void draw_surrounding(surrounding& s, const vask::camera_matrices& camera)
{
    vask::material::apply(s.m_material);
    ASSERT_TRUE(s.m_material && s.m_material->m_effect);
    d3dx::effect& e = *s.m_material->m_effect->m_object;
    e.set_matrix("matrix_view", camera.m_view);
    e.set_matrix("matrix_projection", camera.m_projection);
    for (vask::effect_pass_scope passes(*s.m_material->m_effect); passes.more(); passes.next())
        s.draw(*s.m_material->m_effect, camera);
}

}  // namespace test_support
