/*
 * Converts loaded skin data into a mesh split into bone combinations, and draws each with up to
 * four blended matrices. The constructor does the conversion, clones the mesh for software
 * processing where the device's limit calls for it, and copies the combination table. draw sets
 * the effect's parameters, then has draw_combinations run the hardware range from the converted
 * mesh and the rest from the clone. Bones are addressed by their position in m_bones throughout,
 * and a pose has to keep its matrices in that same order.
 */
#include "engine/render/skin_mesh.h"

#include <algorithm>
#include <array>

#include "engine/render/camera.h"
#include "engine/render/d3d_error.h"
#include "engine/render/dx9_device.h"
#include "engine/render/dx9_device_factory.h"
#include "engine/render/effect_scopes.h"
#include "engine/render/material.h"
#include "engine/render/skin_mesh_loader.h"
#include "engine/render/skin_model.h"
#include "engine/render/skin_pose.h"
#include "platform/d3dx/effect.h"
#include "platform/d3dx/skin_info.h"

namespace vask {

namespace {

// Bone slots of a non-indexed combination: the device blends at most four matrices.
constexpr std::uint32_t k_blend_slots = 4;

// D3DXMESH_MANAGED off, system memory and software processing on.
std::uint32_t software_options(std::uint32_t options)
{
    // Managed and system memory are exclusive pools, so the first flag has to go before the other
    // is set.
    return (options & ~d3dx::k_mesh_managed) | d3dx::k_mesh_systemmem | d3dx::k_mesh_software_processing;
}

}  // namespace

skin_mesh::skin_mesh(dx9_device& device, const skin_mesh_data& data, std::int32_t palette_size, std::uint32_t mode)
    : m_indexed((mode & k_skin_indexed) != 0)
{
    // Indexed blending is not part of the layer, and the program's palette is empty.
    if (m_indexed)
        throw_d3d_error(d3d9::k_e_notimpl, L"skin_mesh: failed to convert to indexed skin mesh");
    std::uint32_t influences = 0;
    std::uint32_t count = 0;
    com_ptr<d3dx::buffer> table;
    // Reports the largest influence count, the number of combinations and their table along with
    // the new mesh. A failure has to throw here, as the table is read right after.
    if (const d3d9::hresult hr = data.m_skin_info->convert_to_blended_mesh(
            data.m_mesh.get(), d3dx::k_mesh_managed, data.m_adjacency.data(), nullptr, nullptr, nullptr, &influences,
            &count, table.put(), m_mesh.put());
        d3d9::failed(hr))
        throw_d3d_error(hr, L"skin_mesh: failed to convert to skin mesh (non-indexed)");
    // Points into the buffer that table owns, so it is good only inside the constructor; what
    // drawing needs is copied to m_combinations below.
    const auto* combinations = static_cast<const d3dx::bone_combination*>(table->get_buffer_pointer());
    // The table holds at least four slots per combination; only the first maximum
    // influences of them can be used.
    const std::uint32_t slots = std::min(k_blend_slots, influences);

    if (mode & k_skin_allow_software) {
        const std::uint32_t blendable = device.factory().caps().m_max_vertex_blend_matrices;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto used = static_cast<std::uint32_t>(
                std::count_if(combinations[i].m_bone_id, combinations[i].m_bone_id + slots,
                              [](std::uint32_t id) { return id != d3dx::k_unused_bone; }));
            if (used >= blendable) {
                // One index is enough because draw sends this combination and the ones after it to
                // the clone. With a limit of 3 and combinations using 2, 4 and 1 matrices, index 1
                // is stored and the last one goes through software too.
                m_first_software_combination = static_cast<std::int32_t>(i);
                if (const d3d9::hresult hr = m_mesh->clone_mesh_fvf(software_options(m_mesh->get_options()),
                                                                    m_mesh->get_fvf(), device.device(),
                                                                    m_software_mesh.put());
                    d3d9::failed(hr))
                    throw_d3d_error(hr, L"skin_mesh: failed to clone mesh for sw rendering");
                break;
            }
        }
    }
    m_max_influences = static_cast<std::int32_t>(influences);

    for (const skin_bone& bone : data.m_bones)
        m_bones.push_back(bone);
    const std::uint32_t read = m_indexed ? static_cast<std::uint32_t>(palette_size) : slots;
    for (std::uint32_t i = 0; i < count; ++i) {
        const d3dx::bone_combination& c = combinations[i];
        bone_combination out{c.m_attrib_id, c.m_face_start, c.m_face_count, c.m_vertex_start, c.m_vertex_count, {}, {}};
        for (std::uint32_t j = 0; j < read; ++j) {
            // Skipping unused slots packs the lists, so a position in them is the matrix slot used
            // for drawing: 7, 2, unused, unused becomes 7, 2.
            if (c.m_bone_id[j] == d3dx::k_unused_bone)
                continue;
            const auto id = static_cast<std::int32_t>(c.m_bone_id[j]);
            // Maps the skin's bone number to a position in m_bones, which selects both the offset
            // and the pose matrix: number 2 held by m_bones[5] gives 5. Each used number needs a
            // bone that carries it.
            const auto record = std::find_if(m_bones.begin(), m_bones.end(),
                                             [&](const skin_bone& b) { return b.m_skin_bone == id; });
            out.m_skin_bone_ids.push_back(id);
            out.m_bone_record_indices.push_back(static_cast<std::int32_t>(record - m_bones.begin()));
        }
        m_combinations.push_back(std::move(out));
    }
}

skin_mesh::~skin_mesh() = default;

// The position found also selects the bone's matrix in a pose; for repeated names it is the first.
std::int32_t skin_mesh::find_bone(const std::string& name) const
{
    const auto found = std::find_if(m_bones.begin(), m_bones.end(), [&](const skin_bone& b) { return b.m_name == name; });
    return found == m_bones.end() ? -1 : static_cast<std::int32_t>(found - m_bones.begin());
}

// Geometry, bones and combinations come from the mesh of model, not from the object the call is
// made on, so pose must fit that model's bones.
void skin_mesh::draw(const camera_matrices& matrices, dx9_device& device, const d3dx::matrix& world,
                     material* const& material, const skin_pose& pose, resource_entry<skin_model>& model,
                     resource_entry<d3d9::texture>* texture)
{
    material::apply(material);
    // apply has logged either case; there is no effect to draw with.
    if (!material || !material->m_effect)
        return;
    d3dx::effect* effect = material->m_effect->m_object;
    effect->set_matrix("matrix_projection", matrices.m_projection);
    effect->set_matrix("matrix_view", matrices.m_view);
    d3dx::matrix rotation = matrices.m_camera_to_world;
    // Row 3 holds the translation; clearing it leaves the camera's orientation without its
    // position.
    rotation.m[3][0] = 0.0f;
    rotation.m[3][1] = 0.0f;
    rotation.m[3][2] = 0.0f;
    effect->set_matrix("matrix_tex1", rotation);
    // Setting null clears a texture that an earlier draw may have left in the effect.
    effect->set_texture("tex_0", texture ? texture->m_object : nullptr);

    const skin_mesh& m = model.m_object->mesh();
    const std::size_t count = m.m_combinations.size();
    // Without a clone the first call covers everything. With five combinations and a first
    // software index of 3, 0 to 2 are drawn from m_mesh, 3 and 4 from the clone.
    const std::size_t hardware_end =
        m.m_software_mesh ? static_cast<std::size_t>(m.m_first_software_combination) : count;
    m.draw_combinations(device, world, *material, pose, 0, hardware_end, *m.m_mesh,
                        L"Failed to draw skinned mesh subset");
    if (m.m_software_mesh) {
        d3d9::device& d = *device.device();
        d.set_software_vertex_processing(true);
        m.draw_combinations(device, world, *material, pose, hardware_end, count, *m.m_software_mesh,
                            L"Failed to draw skinned mesh subset (sw)");
        d.set_software_vertex_processing(false);
    }
}

void skin_mesh::draw_combinations(dx9_device& device, const d3dx::matrix& world,
                                  material& material, const skin_pose& pose, std::size_t first, std::size_t end,
                                  d3dx::mesh& mesh, const wchar_t* failure) const
{
    d3dx::effect* effect = material.m_effect->m_object;
    d3d9::device& d = *device.device();
    for (std::size_t i = first; i < end; ++i) {
        const bone_combination& c = m_combinations[i];
        const std::size_t bones = std::min<std::size_t>(c.m_bone_record_indices.size(), k_blend_slots);
        // In Direct3D vertex blending the last weight follows from the others, so three bones give
        // 2. It is set before the passes begin, since a parameter changed inside a D3DX pass needs
        // a commit to take effect.
        effect->set_int("weight_count", static_cast<std::int32_t>(bones) - 1);
        std::array<d3dx::matrix, k_blend_slots> palette;
        for (std::size_t j = 0; j < bones; ++j) {
            const auto b = static_cast<std::size_t>(c.m_bone_record_indices[j]);
            // Offset first, then pose, and the world matrix last at the draw: with row vectors the
            // left factor acts first.
            palette[j] = m_bones[b].m_offset * pose.m_matrices[b];
        }
        for (effect_pass_scope passes(*material.m_effect); passes.more(); passes.next()) {
            // Set after the pass has begun, so that states applied by its start cannot replace
            // them.
            for (std::size_t j = 0; j < bones; ++j)
                d.set_transform(d3d9::world_matrix(static_cast<std::uint32_t>(j)), palette[j] * world);
            // Subsets of a blended mesh are numbered by combination, so i is passed and not
            // m_attrib_id, which names the source mesh's subset.
            if (const d3d9::hresult hr = mesh.draw_subset(static_cast<std::uint32_t>(i)); d3d9::failed(hr))
                throw_d3d_error(hr, failure);
        }
    }
}

}  // namespace vask
