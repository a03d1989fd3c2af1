/*
 * Draws one level object and derives from its world matrix the box its shadow covers in the plane.
 * The record shared through m_shadow ties the methods together: alpha() turns its brick counts
 * into a fade, and draw() hands that fade to the effect together with the matrix and texture
 * before drawing the mesh. draw() works inside a pass that the caller has already begun.
 */
#include "game/world/surrounding.h"

#include "engine/render/dx9_device.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/mesh.h"

surrounding::surrounding(vask::material* material, const surrounding_desc& desc, vask::dx9_device* device)
    : m_desc(desc), m_material(material), m_device(device)
{
}

vask::oriented_box surrounding::shadow_box() const
{
    const auto& m = m_desc.m_world.m;
    const d3dx::vector2 row0(m[0][0], m[0][2]);
    const d3dx::vector2 row2(m[2][0], m[2][2]);
    const float l0 = d3dx::vec2_length(row0);
    const float l2 = d3dx::vec2_length(row2);
    return {{m[3][0], m[3][2]}, d3dx::vec2_normalize(row0), d3dx::vec2_normalize(row2), {l0 / 2.0f, l2 / 2.0f}};
}

float surrounding::alpha() const
{
    // The zero check also guards the division below; 3 bricks alive of 4 linked give an alpha of
    // 0.75.
    if (!m_shadow || m_shadow->m_bricks_linked == 0)
        return 1.0f;
    return static_cast<float>(m_shadow->m_bricks_alive) / static_cast<float>(m_shadow->m_bricks_linked);
}

void surrounding::draw(vask::resource_entry<d3dx::effect>& effect, const vask::camera_matrices&)
{
    if (m_shadow && m_shadow->m_bricks_alive == 0)
        return;
    if (!m_desc.m_mesh || !m_desc.m_mesh->m_object || !effect.m_object)
        return;
    d3dx::mesh& mesh = *m_desc.m_mesh->m_object;
    if (m_device)
        m_device->device()->set_fvf(mesh.get_fvf());
    d3dx::effect& e = *effect.m_object;
    e.set_float("mesh_alpha", alpha());
    e.set_matrix("matrix_world", m_desc.m_world);
    e.set_texture("tex_0", m_desc.m_texture ? m_desc.m_texture->m_object : nullptr);
    // Inside a begun pass, changed effect parameters reach the device only through this call, so
    // it must stand between the setters and the draw.
    e.commit_changes();
    mesh.draw_subset(0);
}
