#include "game/world/surrounding.h"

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
    if (!m_shadow || m_shadow->m_bricks_linked == 0)
        return 1.0f;
    return static_cast<float>(m_shadow->m_bricks_alive) / static_cast<float>(m_shadow->m_bricks_linked);
}
