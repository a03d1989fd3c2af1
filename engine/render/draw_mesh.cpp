/*
 * Hands a material's effect the object and camera matrices, then draws the mesh once for each pass
 * of the effect.
 */
#include "engine/render/draw_mesh.h"

#include "engine/render/camera.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/mesh.h"

namespace vask {

void draw_mesh(const camera_matrices& matrices, const d3dx::matrix& world, const material* m,
               resource_entry<d3dx::mesh>& mesh)
{
    material::apply(m);
    // apply has logged either case; there is no effect to draw with.
    if (!m || !m->m_effect)
        return;
    d3dx::effect* effect = m->m_effect->m_object;
    effect->set_matrix("matrix_world", world);
    d3dx::matrix rotation = matrices.m_camera_to_world;
    // Row 3 holds the translation; clearing it leaves a matrix that does not depend on where the
    // camera stands.
    rotation.m[3][0] = 0.0f;
    rotation.m[3][1] = 0.0f;
    rotation.m[3][2] = 0.0f;
    effect->set_matrix("matrix_tex1", rotation);
    effect->set_matrix("matrix_view", matrices.m_view);
    effect->set_matrix("matrix_projection", matrices.m_projection);
    // The matrices are set before the passes open, because D3DX needs CommitChanges for values
    // changed inside an active pass.
    for (effect_pass_scope passes(*m->m_effect); passes.more(); passes.next())
        mesh.m_object->draw_subset(0);
}

void draw_mesh_textured(const camera_matrices& matrices, const d3dx::matrix& world, const material* m,
                        resource_entry<d3dx::mesh>& mesh, resource_entry<d3d9::texture>& texture)
{
    // Only guards the dereference; a null material or effect is reported by material::apply.
    if (m && m->m_effect)
        m->m_effect->m_object->set_texture("tex_0", texture.m_object);
    material::apply(m);
    draw_mesh(matrices, world, m, mesh);
}

}  // namespace vask
