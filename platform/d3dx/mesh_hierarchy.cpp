/*
 * Turns the text of an .x file into a tree of frames and mesh containers made through the caller's
 * callbacks, and takes such a tree down again. Loading parses the document and reads its
 * animations before making a frame; a builder then visits the top-level objects in file order,
 * recursing through nested frames and turning meshes into containers. A new node is linked into
 * the tree as soon as it exists, so one frame_destroy from the first frame undoes a load that
 * fails halfway. The caller's root is set after the last step that can fail.
 */
#include "platform/d3dx/mesh_hierarchy.h"

#include <string>
#include <vector>

#include "platform/d3dx/errors.h"
#include "platform/d3dx/detail/mesh_geometry.h"
#include "platform/d3dx/detail/xfile_animation.h"
#include "platform/d3dx/detail/xfile_document.h"
#include "platform/d3dx/detail/xfile_mesh.h"

namespace d3dx {

namespace {

// Weights one position may get from all bones together; beyond it a file could ask
// for memory out of proportion to its size through vertices split many times.
constexpr std::uint32_t k_max_position_weights = 255;

// Accepts null so that build_container can end in one cleanup path whether or not its buffers and
// skin were made.
template <class T>
void release(T* p)
{
    if (p)
        p->release();
}

// Keeps references to the document and the allocator, so both must outlive it. The build methods
// take the address of the link to fill; on return, even with a failure, that link is null or
// points at a node that belongs to the tree.
class hierarchy_builder {
public:
    hierarchy_builder(const xfile::document& doc, std::uint32_t options, d3d9::device* device,
                      allocate_hierarchy& allocator)
        : m_doc(doc), m_options(options), m_device(device), m_allocator(allocator)
    {
    }

    // The frame is linked into *slot before its contents are read, so that a failure
    // leaves everything made in the tree for frame_destroy.
    hresult build_frame(const xfile::object& o, frame** slot)
    {
        if (const hresult hr = make_frame(o.m_name, slot); d3d9::failed(hr))
            return hr;
        frame* f = *slot;
        // Both cursors hold the address of the link to fill next, which appends in file order
        // without walking a chain. With child frames A and B, A goes into m_frame_first_child and
        // B into A's m_frame_sibling.
        frame** child_slot = &f->m_frame_first_child;
        mesh_container** container_slot = &f->m_mesh_container;
        bool transform = false;
        for (const xfile::object& child : o.m_children) {
            hresult hr = d3d9::k_ok;
            // The first matrix wins. A frame without one keeps the transformation its callback
            // gave it, because make_frame does not set that field.
            if (child.m_type == "FrameTransformMatrix" && !transform) {
                transform = true;
                hr = read_matrix(child, f->m_transformation_matrix);
            } else if (child.m_type == "Frame") {
                hr = build_frame(child, child_slot);
                // The cursor moves before hr is checked. A child that failed partway is linked by
                // then, so the caller's cleanup reaches it.
                if (*child_slot)
                    child_slot = &(*child_slot)->m_frame_sibling;
            } else if (child.m_type == "Mesh" || child.is_reference()) {
                const xfile::object* mesh_object = &child;
                if (child.is_reference()) {
                    mesh_object = m_doc.resolve(child);
                    // A dangling reference fails the whole load, while one that resolves to
                    // another type is passed over just below.
                    if (!mesh_object) {
                        xfile::report("Frame at line " + std::to_string(o.m_line) + ": nothing is named " +
                                      std::string(child.m_name));
                        return xfile::k_err_bad_data_reference;
                    }
                    if (mesh_object->m_type != "Mesh")
                        continue;
                }
                // A mesh referenced from several places is read again each time, so each container
                // gets a mesh of its own and none is shared between frames.
                hr = build_container(*mesh_object, container_slot);
                if (*container_slot)
                    container_slot = &(*container_slot)->m_next_mesh_container;
            }
            if (d3d9::failed(hr))
                return hr;
        }
        return d3d9::k_ok;
    }

    // A top-level Mesh: an unnamed frame holding it.
    hresult build_mesh_frame(const xfile::object& o, frame** slot)
    {
        // The empty name reaches the callback as null; the mesh's own name goes to the container
        // instead.
        if (const hresult hr = make_frame({}, slot); d3d9::failed(hr))
            return hr;
        return build_container(o, &(*slot)->m_mesh_container);
    }

private:
    hresult make_frame(std::string_view name, frame** slot)
    {
        *slot = nullptr;
        // A string_view need not end in a zero, and the callback takes a C string, so the name is
        // copied first.
        const std::string text(name);
        frame* f = nullptr;
        const hresult hr = m_allocator.create_frame(name.empty() ? nullptr : text.c_str(), &f);
        if (d3d9::failed(hr))
            return hr;
        // Success without a frame counts as a failure, since the lines below and the callers
        // dereference the pointer.
        if (!f)
            return d3d9::k_e_fail;
        // The callback may leave these links unset. frame_destroy follows all three, so they must
        // be null before the frame joins the tree.
        f->m_mesh_container = nullptr;
        f->m_frame_sibling = nullptr;
        f->m_frame_first_child = nullptr;
        *slot = f;
        return d3d9::k_ok;
    }

    // Fills a local matrix first, so a list that ends early leaves the frame's matrix as it was.
    // Values come row by row: value 13 goes to m[3][1], the y translation in Direct3D's row-vector
    // layout.
    static hresult read_matrix(const xfile::object& o, matrix& out)
    {
        xfile::value_reader r(o);
        matrix m;
        for (int i = 0; i < 16; ++i) {
            if (const hresult hr = r.read_float(m.m[i / 4][i % 4]); d3d9::failed(hr))
                return hr;
        }
        out = m;
        return d3d9::k_ok;
    }

    // Works in stages: file data, skin, geometry, device mesh, then material buffers, skin info
    // and container. Up to the device mesh a failure can return at once, as the locals clean up
    // after themselves; after it, failures collect in hr so that the releases at the end run on
    // each path.
    hresult build_container(const xfile::object& o, mesh_container** slot)
    {
        *slot = nullptr;
        xfile::mesh_data data;
        if (const hresult hr = xfile::read_mesh(m_doc, o, data); d3d9::failed(hr))
            return hr;
        xfile::skin_data skin;
        if (const hresult hr = xfile::read_skin(o, static_cast<std::uint32_t>(data.m_positions.size()), skin);
            d3d9::failed(hr))
            return hr;
        mesh_geometry geometry;
        append_mesh(data, geometry);
        // Tested on the built geometry, before the device is asked for a mesh.
        if (geometry.face_count() == 0) {
            xfile::report("Mesh at line " + std::to_string(o.m_line) + ": no faces");
            return k_err_loaded_mesh_has_no_data;
        }

        mesh* m = nullptr;
        if (const hresult hr = create_mesh_from_geometry(geometry, m_options, m_device, &m); d3d9::failed(hr))
            return hr;
        buffer* materials = nullptr;
        buffer* instances = nullptr;
        skin_info* skin_information = nullptr;
        hresult hr = make_material_buffers(geometry.m_materials, &materials, &instances);
        if (d3d9::succeeded(hr) && skin.m_present)
            hr = make_skin(skin, geometry, static_cast<std::uint32_t>(data.m_positions.size()), o, &skin_information);
        if (d3d9::succeeded(hr)) {
            // This vector and the name string below lend raw pointers to the callback, so they
            // have to live until it returns.
            const std::vector<std::uint32_t> adjacency = generate_adjacency(geometry.m_indices, geometry.m_point_reps);
            const mesh_data md{mesh_data_type::k_mesh, m};
            const std::string name(o.m_name);
            mesh_container* made = nullptr;
            hr = m_allocator.create_mesh_container(
                o.m_name.empty() ? nullptr : name.c_str(), &md,
                materials ? static_cast<const material*>(materials->get_buffer_pointer()) : nullptr,
                instances ? static_cast<const effect_instance*>(instances->get_buffer_pointer()) : nullptr,
                static_cast<std::uint32_t>(geometry.m_materials.size()), adjacency.data(), skin_information, &made);
            if (d3d9::succeeded(hr) && !made)
                hr = d3d9::k_e_fail;
            if (d3d9::succeeded(hr)) {
                // Ends the chain here, since the callback may leave the link unset and both
                // build_frame and frame_destroy follow it.
                made->m_next_mesh_container = nullptr;
                *slot = made;
            }
        }
        // The loader gives up its own references on success and failure alike. What the container
        // keeps lives on through the references the callback took.
        release(skin_information);
        release(instances);
        release(materials);
        m->release();
        return hr;
    }

    // The skin over the mesh's vertices: a weight of a file position goes to every
    // vertex split from it.
    static hresult make_skin(const xfile::skin_data& skin, const mesh_geometry& geometry,
                             std::uint32_t position_count, const xfile::object& o, skin_info** out)
    {
        // Bone vertices index this array directly, so each must be below position_count, the same
        // count that read_skin was given.
        std::vector<std::uint32_t> weights_per_position(position_count, 0);
        for (const xfile::skin_weights_data& bone : skin.m_bones) {
            for (const std::uint32_t p : bone.m_vertices) {
                // The count runs across all bones, and a bone naming one position twice adds two.
                // The 256th weight on a position fails the mesh before any weight is spread over
                // split vertices.
                if (++weights_per_position[p] > k_max_position_weights) {
                    xfile::report("Mesh at line " + std::to_string(o.m_line) + ": a vertex with more than " +
                                  std::to_string(k_max_position_weights) + " weights");
                    return k_err_invalid_data;
                }
            }
        }
        // The inverse of the point reps: split[p] lists the vertices made from position p. Reps
        // {0, 1, 0} give split[0] = {0, 2} and split[1] = {1}, so a weight on position 0 reaches
        // vertices 0 and 2.
        std::vector<std::vector<std::uint32_t>> split(position_count);
        for (std::uint32_t v = 0; v < geometry.m_point_reps.size(); ++v)
            split[geometry.m_point_reps[v]].push_back(v);

        skin_info* s = nullptr;
        // Sized by the split vertices, not the file's positions, because convert_to_blended_mesh
        // refuses a mesh whose vertex count differs from the skin's.
        if (const hresult hr = create_skin_info(static_cast<std::uint32_t>(geometry.m_vertices.size()),
                                                static_cast<std::uint32_t>(skin.m_bones.size()), &s);
            d3d9::failed(hr))
            return hr;
        for (std::uint32_t b = 0; b < skin.m_bones.size(); ++b) {
            const xfile::skin_weights_data& bone = skin.m_bones[b];
            std::vector<std::uint32_t> vertices;
            std::vector<float> weights;
            for (std::size_t i = 0; i < bone.m_vertices.size(); ++i) {
                for (const std::uint32_t v : split[bone.m_vertices[i]]) {
                    vertices.push_back(v);
                    weights.push_back(bone.m_weights[i]);
                }
            }
            // These two results are not looked at: the calls fail for a bone out of range or a
            // null pointer, and neither can occur here.
            s->set_bone_name(b, bone.m_transform_node_name.c_str());
            s->set_bone_offset_matrix(b, &bone.m_matrix_offset);
            // A bone without vertices passes a count of 0, which is accepted and leaves it without
            // influences. A weight that is not finite is refused here and fails the mesh.
            if (const hresult hr = s->set_bone_influence(b, static_cast<std::uint32_t>(vertices.size()),
                                                         vertices.data(), weights.data());
                d3d9::failed(hr)) {
                s->release();
                return hr;
            }
        }
        *out = s;
        return d3d9::k_ok;
    }

    const xfile::document& m_doc;
    std::uint32_t m_options;
    d3d9::device* m_device;
    allocate_hierarchy& m_allocator;
};

}  // namespace

hresult load_mesh_hierarchy_from_x_in_memory(const void* data, std::uint32_t size, std::uint32_t options,
                                             d3d9::device* device, allocate_hierarchy* allocator, frame** root,
                                             animation_controller** controller)
{
    // The outs are cleared before the arguments are checked, so a refused call leaves them null
    // too.
    if (root)
        *root = nullptr;
    if (controller)
        *controller = nullptr;
    if (!data || !device || !allocator || !root)
        return d3d9::k_err_invalid_call;

    xfile::document doc;
    if (const hresult hr = xfile::parse_document(std::string_view(static_cast<const char*>(data), size), doc);
        d3d9::failed(hr))
        return hr;
    xfile::animation_file_data animations;
    // Read even when no controller is wanted, so broken animation data fails the load either way.
    if (const hresult hr = xfile::read_animations(doc, animations); d3d9::failed(hr))
        return hr;

    hierarchy_builder builder(doc, options, device, *allocator);
    frame* first = nullptr;
    frame** slot = &first;
    for (const xfile::object& o : doc.m_objects) {
        hresult hr = d3d9::k_ok;
        if (o.m_type == "Frame")
            hr = builder.build_frame(o, slot);
        else if (o.m_type == "Mesh")
            hr = builder.build_mesh_frame(o, slot);
        else
            continue;
        // Moves on before the failure check, as in build_frame. Cleanup starts from first, not
        // from slot, so nothing is lost by it.
        if (*slot)
            slot = &(*slot)->m_frame_sibling;
        if (d3d9::failed(hr)) {
            // first may still be null, which frame_destroy accepts. Its own result is dropped so
            // that the caller sees why the load failed.
            frame_destroy(first, allocator);
            return hr;
        }
    }
    // Reached by a file of, say, only materials or animations. No callback has made anything yet,
    // so there is nothing to destroy.
    if (!first) {
        xfile::report("the file holds no frame and no mesh");
        return k_err_loaded_mesh_has_no_data;
    }

    animation_controller* made = nullptr;
    // Without sets or without a place to put the controller none is created, and made stays null.
    // The sets are moved out, so animations must not be used after this.
    if (!animations.m_sets.empty() && controller) {
        if (const hresult hr =
                create_animation_controller(std::move(animations.m_sets), animations.m_ticks_per_second, &made);
            d3d9::failed(hr)) {
            frame_destroy(first, allocator);
            return hr;
        }
    }
    *root = first;
    if (controller)
        *controller = made;
    return d3d9::k_ok;
}

// Walks the tree with its own stack. The sibling is pushed before the first child, so a frame's
// subtree goes before its next sibling: a root R with child C and sibling S is destroyed as R, C,
// S. Both links are read before destroy_frame, after which f must not be touched. A null root does
// nothing and succeeds.
hresult frame_destroy(frame* root, allocate_hierarchy* allocator)
{
    if (!allocator)
        return d3d9::k_err_invalid_call;
    hresult result = d3d9::k_ok;
    std::vector<frame*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        frame* f = pending.back();
        pending.pop_back();
        if (f->m_frame_sibling)
            pending.push_back(f->m_frame_sibling);
        if (f->m_frame_first_child)
            pending.push_back(f->m_frame_first_child);
        for (mesh_container* c = f->m_mesh_container; c;) {
            // Read first, because the container is gone once the callback returns.
            mesh_container* next = c->m_next_mesh_container;
            if (const hresult hr = allocator->destroy_mesh_container(c); d3d9::failed(hr) && d3d9::succeeded(result))
                result = hr;
            c = next;
        }
        if (const hresult hr = allocator->destroy_frame(f); d3d9::failed(hr) && d3d9::succeeded(result))
            result = hr;
    }
    return result;
}

}  // namespace d3dx
