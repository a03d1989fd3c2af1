/*
 * Holds drawing steps shared by the play field's objects. The two model functions check that their
 * resources are loaded and then pass on to the engine's mesh drawing, while set_specular() writes
 * a brick type's constants to the material's effect. Nothing is kept here between calls, but the
 * effect keeps the constants, so set_specular() has to run before the draw that needs them.
 */
#include "game/world/world_drawing.h"

#include "engine/render/draw_mesh.h"
#include "engine/render/material.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "game/world/brick.h"
#include "platform/d3dx/effect.h"

void draw_skinned(const vask::camera_matrices& camera, vask::dx9_device* device, const d3dx::matrix& world,
                  vask::material* material, const bone_pose& pose, skin_entry* model, texture_entry* texture)
{
    // A pose not yet sampled would index past its end.
    if (!device || !model || !model->m_object ||
        pose.size() < static_cast<std::size_t>(model->m_object->mesh().bone_count()))
        return;
    vask::skin_pose p;
    p.m_matrices = pose;
    vask::skin_mesh::draw(camera, *device, world, material, p, *model, texture);
}

void draw_model(const vask::camera_matrices& camera, const d3dx::matrix& world, const vask::material* material,
                mesh_entry* mesh, texture_entry* texture)
{
    if (!mesh || !mesh->m_object)
        return;
    if (texture)
        vask::draw_mesh_textured(camera, world, material, *mesh, *texture);
    else
        vask::draw_mesh(camera, world, material, *mesh);
}

void set_specular(const vask::material* material, const brick_type& type)
{
    if (!material || !material->m_effect || !material->m_effect->m_object)
        return;
    d3dx::effect& e = *material->m_effect->m_object;
    // The switch is written for both cases, because effect parameters keep their values and a
    // brick without specular would otherwise inherit the previous brick's. Power and material may
    // stay stale while the switch is 0.
    e.set_int("spec_enable", type.m_specular_enable);
    if (type.m_specular_enable == 0)
        return;
    e.set_float("spec_power", type.m_specular_power);
    const auto& s = type.m_specular_material;
    e.set_vector("spec_material", d3dx::vector4(s[0], s[1], s[2], s[3]));
}
