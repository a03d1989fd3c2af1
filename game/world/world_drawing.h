#pragma once

// What several play-field objects draw alike: a skinned model in the pose they
// keep, and the specular constants of a brick's type.

#include "game/world/world_services.h"

namespace d3dx {
class effect;
}
namespace vask {
struct camera_matrices;
}

struct brick_type;

// draw_mesh_textured, or draw_mesh without a texture; nothing without a mesh.
void draw_model(const vask::camera_matrices& camera, const d3dx::matrix& world, const vask::material* material,
                mesh_entry* mesh, texture_entry* texture);

// skin_mesh::draw with the object's pose; nothing without a device or a model, or
// before the pose has a matrix for every bone of the model.
void draw_skinned(const vask::camera_matrices& camera, vask::dx9_device* device, const d3dx::matrix& world,
                  vask::material* material, const bone_pose& pose, skin_entry* model, texture_entry* texture);

// "spec_enable", and with it on "spec_power" and "spec_material", on the effect of
// the material; a material without an effect gets nothing.
void set_specular(const vask::material* material, const brick_type& type);
