// Text ".x" files from data meet the mesh loader and the hierarchy loader on a null
// device: every input must give a mesh (a hierarchy with its skins and animations)
// or a failure code, never a crash, a hang or an allocation out of proportion to the
// file. Skinned containers are converted to blended meshes and every key is read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d9/interfaces.h"
#include "platform/d3dx/mesh.h"
#include "platform/d3dx/mesh_hierarchy.h"
#include "platform/win32/backend.h"
#include "platform/win32/window.h"
#include "tests/platform/d3dx/test_allocator.h"

namespace {

// Built on the first call and then shared by both loaders for the rest of the process. The null
// back-end is selected before the window and the device are made, so that both are created on it.
// A failure here traps, since no input could be tested without a device.
d3d9::device* null_device()
{
    static d3d9::device* const device = [] {
        win32::select_backend(win32::backend::k_null);
        win32::wndclassex wc;
        wc.wnd_proc = &win32::def_window_proc;
        wc.class_name = L"xfile_fuzz";
        const win32::atom atom = win32::register_class_ex(wc);
        const win32::hwnd window = win32::create_window_ex(0, atom, L"xfile fuzz", 0, 0, 0, 64, 64,
                                                           win32::get_desktop_window(), nullptr, nullptr);
        d3d9::direct3d* d3d = d3d9::direct3d_create9(d3d9::k_sdk_version);
        d3d9::present_parameters p;
        p.m_windowed = true;
        p.m_swap_effect = d3d9::swap_effect::k_discard;
        d3d9::device* d = nullptr;
        if (!d3d || d3d9::failed(d3d->create_device(0, d3d9::device_type::k_hal, window,
                                                    d3d9::k_create_hardware_vertex_processing, p, &d)))
            __builtin_trap();
        return d;
    }();
    return device;
}

// Converts one skin and checks the result against itself: the face counts of the bone combinations
// must add up to that of the blended mesh, so combinations of 10 and 6 faces need a mesh of 16.
// Expects m_skin_info to be set, which load_hierarchy tests first.
void convert_skin(d3dx::mesh_container& c)
{
    d3dx::skin_info& skin = *c.m_skin_info;
    std::uint32_t influences = 0, count = 0;
    d3dx::buffer* table = nullptr;
    d3dx::mesh* blended = nullptr;
    if (d3d9::failed(skin.convert_to_blended_mesh(c.m_mesh_data.m_mesh, d3dx::k_mesh_managed, c.m_adjacency, nullptr,
                                                  nullptr, nullptr, &influences, &count, &table, &blended)))
        __builtin_trap();
    if (influences < 1 || influences > d3dx::k_max_face_influences || count == 0)
        __builtin_trap();
    const auto* combinations = static_cast<const d3dx::bone_combination*>(table->get_buffer_pointer());
    std::uint32_t faces = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        faces += combinations[i].m_face_count;
        for (std::uint32_t j = 0; j < d3dx::k_combination_slots; ++j) {
            // A slot holds either the unused mark or an index into the skin's bones; with 3 bones,
            // only 0 to 2 pass.
            const std::uint32_t id = combinations[i].m_bone_id[j];
            if (id != d3dx::k_unused_bone && id >= skin.get_num_bones())
                __builtin_trap();
        }
    }
    if (faces != blended->get_num_faces())
        __builtin_trap();
    table->release();
    blended->release();
}

void read_keys(d3dx::animation_controller& controller)
{
    for (std::uint32_t s = 0; s < controller.get_num_animation_sets(); ++s) {
        d3dx::keyframed_animation_set* set = nullptr;
        // The period test is negated so that a NaN traps as well as a negative period; a plain
        // "less than zero" would let NaN through.
        if (d3d9::failed(controller.get_animation_set(s, &set)) || !(set->get_period() >= 0))
            __builtin_trap();
        for (std::uint32_t a = 0; a < set->get_num_animations(); ++a) {
            // The getters take no size, so each array must first be made from the matching count.
            // A count of zero still makes the call, and it must succeed.
            std::vector<d3dx::key_quaternion> rotations(set->get_num_rotation_keys(a));
            std::vector<d3dx::key_vector3> scales(set->get_num_scale_keys(a));
            std::vector<d3dx::key_vector3> translations(set->get_num_translation_keys(a));
            if (d3d9::failed(set->get_rotation_keys(a, rotations.data())) ||
                d3d9::failed(set->get_scale_keys(a, scales.data())) ||
                d3d9::failed(set->get_translation_keys(a, translations.data())))
                __builtin_trap();
        }
        set->release();
    }
}

void load_hierarchy(const std::uint8_t* data, std::size_t size)
{
    d3dx_test::test_allocator allocator;
    d3dx::frame* root = nullptr;
    d3dx::animation_controller* controller = nullptr;
    const d3d9::hresult hr =
        d3dx::load_mesh_hierarchy_from_x_in_memory(data, static_cast<std::uint32_t>(size), d3dx::k_mesh_managed,
                                                   null_device(), &allocator, &root, &controller);
    if (d3d9::failed(hr)) {
        // A failed load must hand back null pointers and have returned every frame and container
        // to the allocator, or the partial hierarchy would leak.
        if (root || controller || allocator.m_frames != 0 || allocator.m_containers != 0)
            __builtin_trap();
        return;
    }
    // Walks the tree with its own stack instead of recursion, so deep nesting in a file uses heap
    // and not call stack. The child is pushed after the sibling and so is visited first.
    std::vector<d3dx::frame*> pending{root};
    while (!pending.empty()) {
        d3dx::frame* f = pending.back();
        pending.pop_back();
        for (d3dx::frame* next : {f->m_frame_sibling, f->m_frame_first_child}) {
            if (next)
                pending.push_back(next);
        }
        for (d3dx::mesh_container* c = f->m_mesh_container; c; c = c->m_next_mesh_container) {
            if (c->m_skin_info)
                convert_skin(*c);
        }
    }
    if (controller) {
        read_keys(*controller);
        controller->release();
    }
    // Destroying the root must bring both counts back to zero; any other value means that frames
    // and containers were not freed exactly once.
    if (d3d9::failed(d3dx::frame_destroy(root, &allocator)) || allocator.m_frames != 0 || allocator.m_containers != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    load_hierarchy(data, size);
    d3dx::buffer* adjacency = nullptr;
    d3dx::buffer* materials = nullptr;
    d3dx::buffer* instances = nullptr;
    std::uint32_t count = 0;
    d3dx::mesh* mesh = nullptr;
    const d3d9::hresult hr =
        d3dx::load_mesh_from_x_in_memory(data, static_cast<std::uint32_t>(size), d3dx::k_mesh_managed, null_device(),
                                         &adjacency, &materials, &instances, &count, &mesh);
    if (d3d9::failed(hr)) {
        // Failure must leave every output at null or zero, so nothing needs releasing on this
        // path.
        if (mesh || adjacency || materials || instances || count != 0)
            __builtin_trap();
        return 0;
    }
    const std::uint32_t faces = mesh->get_num_faces();
    const auto* adjacent = static_cast<const std::uint32_t*>(adjacency->get_buffer_pointer());
    // Adjacency has three entries per face, one per edge. For 2 faces that is 6 entries, each 0, 1
    // or k_no_neighbour. They are checked before optimize_inplace, which takes them as input.
    for (std::uint32_t i = 0; i < faces * 3; ++i) {
        if (adjacent[i] != d3dx::k_no_neighbour && adjacent[i] >= faces)
            __builtin_trap();
    }
    if (d3d9::failed(mesh->optimize_inplace(d3dx::k_meshopt_compact | d3dx::k_meshopt_attr_sort |
                                                d3dx::k_meshopt_vertex_cache,
                                            adjacent, nullptr, nullptr, nullptr)))
        __builtin_trap();
    mesh->release();
    adjacency->release();
    // Materials and instances may be null after a success, unlike the mesh and its adjacency,
    // which are used above without a test.
    if (materials)
        materials->release();
    if (instances)
        instances->release();
    return 0;
}
