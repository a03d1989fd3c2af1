/*
 * Turns the bytes of a ".x" file into what a skin_model is built from. D3DX first builds a frame
 * tree and an animation controller; the tree is then flattened into records in which a parent's
 * index is lower than its children's. Skin bones are matched to records by name, and the records
 * are cut down to bones and ancestors with new parent indices. Last, the skin, mesh and adjacency
 * are moved out of the tree, which has to happen before the tree is destroyed on return.
 */
#include "engine/render/skin_mesh_loader.h"

#include <utility>

#include "engine/core/log_channels.h"
#include "engine/core/logging.h"
#include "engine/core/open_stream.h"
#include "engine/core/string_convert.h"
#include "engine/render/dx9_device.h"
#include "engine/render/mesh_hierarchy_allocator.h"
#include "engine/render/skin_model.h"
#include "platform/d3dx/mesh_hierarchy.h"

namespace vask {

namespace {

struct frame_record {
    std::int32_t m_parent = -1;
    std::int32_t m_skin_bone = -1;
    std::string m_name;
    d3dx::matrix m_offset = d3dx::matrix::identity();
    bool m_bone = false;
};

// Destroys the frame tree with its allocator when loading leaves.
class frame_tree {
public:
    // The allocator is held by reference and used again by the destructor, so it must be declared
    // before the tree and outlive it.
    explicit frame_tree(mesh_hierarchy_allocator& allocator) : m_allocator(allocator) {}
    ~frame_tree() { d3dx::frame_destroy(m_root, &m_allocator); }
    frame_tree(const frame_tree&) = delete;
    frame_tree& operator=(const frame_tree&) = delete;

    d3dx::frame* m_root = nullptr;

private:
    mesh_hierarchy_allocator& m_allocator;
};

// Consecutive keys into one hemisphere: a key whose dot product with the corrected
// key before it is 0 or less is negated.
void correct_hemispheres(d3dx::keyframed_animation_set& set)
{
    // A quaternion and its negation are the same rotation, but interpolating between keys of
    // opposite sign takes the long way round. The previous key is compared after its own
    // correction, so a flip carries along the track: w values 1, -1, -1 become 1, 1, 1, the third
    // being tested against the corrected second.
    for (std::uint32_t a = 0; a < set.get_num_animations(); ++a) {
        std::vector<d3dx::key_quaternion> keys(set.get_num_rotation_keys(a));
        // With fewer than two keys there is no pair to compare; a track whose keys cannot be read
        // stays as it is.
        if (keys.size() < 2 || d3d9::failed(set.get_rotation_keys(a, keys.data())))
            continue;
        for (std::size_t k = 1; k < keys.size(); ++k) {
            d3dx::quaternion& q = keys[k].m_value;
            if (d3dx::quaternion_dot(keys[k - 1].m_value, q) <= 0) {
                q = {-q.x, -q.y, -q.z, -q.w};
                // The keys were read into a local copy, so a negated key has to be written back to
                // the set.
                set.set_rotation_key(a, static_cast<std::uint32_t>(k), &keys[k]);
            }
        }
    }
}

// The keys are changed inside the controller's own sets, so the controller handed on later carries
// the corrected tracks. A set that cannot be fetched is skipped and loading goes on.
void log_and_correct_animation(d3dx::animation_controller& controller)
{
    const std::uint32_t sets = controller.get_num_animation_sets();
    log_record(log_debug()) << "anim sets: " << sets << '\n';
    for (std::uint32_t i = 0; i < sets; ++i) {
        com_ptr<d3dx::keyframed_animation_set> set;
        if (d3d9::failed(controller.get_animation_set(i, set.put())))
            continue;
        log_record(log_debug()) << "  set '" << set->get_name() << "', period: " << set->get_period() << '\n';
        correct_hemispheres(*set);
    }
}

// A frame, its children, then its next sibling; no recursion, so sibling chains of
// any length are safe.
std::vector<frame_record> frame_records(d3dx::frame* root)
{
    std::vector<frame_record> records;
    // The stack is last in, first out, so the sibling is pushed before the child to have the whole
    // subtree visited first. A root R with children A and B, where A has a child C, gives R, A, C,
    // B with parents -1, 0, 1, 0.
    std::vector<std::pair<d3dx::frame*, std::int32_t>> pending{{root, -1}};
    while (!pending.empty()) {
        const auto [f, parent] = pending.back();
        pending.pop_back();
        const auto index = static_cast<std::int32_t>(records.size());
        records.push_back({parent, -1, f->m_name ? f->m_name : "", d3dx::matrix::identity(), false});
        // A sibling shares this frame's parent, while a child gets the index this frame has just
        // been given.
        if (f->m_frame_sibling)
            pending.emplace_back(f->m_frame_sibling, parent);
        if (f->m_frame_first_child)
            pending.emplace_back(f->m_frame_first_child, index);
    }
    return records;
}

// The first frame, in the same order, whose first container has skin information; a
// frame with a container without one is not searched below.
hierarchy_mesh_container* skinned_container(d3dx::frame* root)
{
    std::vector<d3dx::frame*> pending{root};
    while (!pending.empty()) {
        d3dx::frame* f = pending.back();
        pending.pop_back();
        // Pushed before the container test, so a frame whose container has no skin cuts off its
        // own children but not its siblings.
        if (f->m_frame_sibling)
            pending.push_back(f->m_frame_sibling);
        if (f->m_mesh_container) {
            if (f->m_mesh_container->m_skin_info)
                return static_cast<hierarchy_mesh_container*>(f->m_mesh_container);
            continue;
        }
        if (f->m_frame_first_child)
            pending.push_back(f->m_frame_first_child);
    }
    return nullptr;
}

// Keeps exactly the bones and their ancestors; parents precede their children, so one
// pass from the end marks the ancestors.
std::vector<frame_record> prune(const std::vector<frame_record>& records)
{
    std::vector<bool> keep(records.size(), false);
    // The index is tested before it is decremented, so the loop reaches 0 without unsigned
    // wrap-around and does nothing for an empty list.
    for (std::size_t i = records.size(); i-- > 0;) {
        if (records[i].m_bone)
            keep[i] = true;
        if (keep[i] && records[i].m_parent >= 0)
            keep[static_cast<std::size_t>(records[i].m_parent)] = true;
    }
    std::vector<std::int32_t> new_index(records.size(), -1);
    std::vector<frame_record> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!keep[i])
            continue;
        new_index[i] = static_cast<std::int32_t>(kept.size());
        frame_record r = records[i];
        // The parent was kept and renumbered earlier in this loop, so its new index is known. With
        // parents -1, 0, 0, 2 and the last record the one bone, record 1 is dropped, records 0, 2
        // and 3 become 0, 1 and 2, and the bone's parent changes from 2 to 1.
        r.m_parent = r.m_parent < 0 ? -1 : new_index[static_cast<std::size_t>(r.m_parent)];
        kept.push_back(std::move(r));
    }
    return kept;
}

}  // namespace

std::unique_ptr<skin_mesh_data> load_skin_mesh_data(dx9_device& device, std::span<const std::uint8_t> bytes)
{
    mesh_hierarchy_allocator allocator;
    frame_tree tree(allocator);
    com_ptr<d3dx::animation_controller> controller;
    const d3d9::hresult hr = d3dx::load_mesh_hierarchy_from_x_in_memory(
        bytes.data(), static_cast<std::uint32_t>(bytes.size()), d3dx::k_mesh_managed, device.device(), &allocator,
        &tree.m_root, controller.put());
    if (d3d9::failed(hr)) {
        log_record(log_error()) << "failed to read the skin mesh file (0x" << std::hex << static_cast<std::uint32_t>(hr)
                                << ")" << '\n';
        return nullptr;
    }
    // Checked separately because a hierarchy can load successfully without animation, and the next
    // step dereferences the controller.
    if (!controller) {
        log_record(log_error()) << "no animation controller" << '\n';
        return nullptr;
    }
    log_and_correct_animation(*controller);

    std::vector<frame_record> records = frame_records(tree.m_root);
    hierarchy_mesh_container* container = skinned_container(tree.m_root);
    if (!container) {
        log_record(log_error()) << "no frame with skin mesh" << '\n';
        return nullptr;
    }
    d3dx::skin_info& skin = *container->m_skin_info;
    const std::uint32_t bone_count = skin.get_num_bones();
    // Bones have to be marked before pruning, which keeps records by this flag. When several
    // frames share a name, the first in frame order is taken.
    for (std::uint32_t i = 0; i < bone_count; ++i) {
        const std::string name = skin.get_bone_name(i);
        for (frame_record& r : records) {
            if (r.m_name == name) {
                r.m_bone = true;
                break;
            }
        }
    }
    records = prune(records);
    // Finds the same records as the marking pass, since pruning keeps their order and drops no
    // marked one. If skin bones 0 and 3 have the same name, the record ends up with index 3, bone
    // 0 is left without a record, and the check below rejects the file.
    for (std::uint32_t i = 0; i < bone_count; ++i) {
        const std::string name = skin.get_bone_name(i);
        for (frame_record& r : records) {
            if (r.m_name == name) {
                r.m_skin_bone = static_cast<std::int32_t>(i);
                r.m_offset = *skin.get_bone_offset_matrix(i);
                break;
            }
        }
    }
    // A combination using a bone without a record would read past the pose.
    for (std::uint32_t i = 0; i < bone_count; ++i) {
        const auto found = std::find_if(records.begin(), records.end(), [&](const frame_record& r) {
            return r.m_skin_bone == static_cast<std::int32_t>(i);
        });
        if (found == records.end()) {
            log_record(log_error()) << "skin bone `" << skin.get_bone_name(i) << "' matches no frame" << '\n';
            return nullptr;
        }
    }

    auto data = std::make_unique<skin_mesh_data>();
    // Each pointer is nulled in the container as it is taken, so destroying the frame tree on
    // return does not release what data now owns. The adjacency pointer is cleared as well once
    // its vector has been moved away.
    data->m_skin_info.reset(std::exchange(container->m_skin_info, nullptr));
    data->m_mesh.reset(std::exchange(container->m_mesh_data.m_mesh, nullptr));
    data->m_adjacency = std::move(container->m_adjacency_copy);
    container->m_adjacency = nullptr;
    data->m_controller = std::move(controller);
    for (frame_record& r : records)
        data->m_bones.push_back({std::move(r.m_name), r.m_offset, r.m_parent, r.m_skin_bone});
    return data;
}

skin_mesh_loader::skin_mesh_loader(dx9_device& device, std::wstring folder, std::int32_t palette_size)
    : m_device(&device), m_folder(std::move(folder)), m_palette_size(palette_size)
{
}

skin_model* skin_mesh_loader::load(const std::wstring& name, std::int32_t parameter)
{
    const std::wstring path = m_folder + name + L".x";
    // Tests one bit, so 2 and 3 allow software skinning while 0 and 1 do not.
    const bool allow_software = (parameter & 2) != 0;
    log_record(log_resource()) << "Loading skin mesh `" << narrow(path) << "'"
                               << (allow_software ? " : allow-sw-skinning=true" : "") << '\n';
    // Stays null for a file that does not open, so a missing file and unusable contents share the
    // failure path below.
    std::unique_ptr<skin_mesh_data> data;
    // The stream is declared in the condition and lives until the if statement ends, which keeps
    // its bytes valid while they are parsed.
    if (const read_stream_ptr stream = open_stream(path, false); stream && stream->is_open())
        data = load_skin_mesh_data(*m_device, stream->data());
    if (!data) {
        log_record(log_resource()) << " Load failed `" << narrow(path) << "'" << '\n';
        return nullptr;
    }
    // Indexed blending is requested for a non-zero palette size on a device without mixed vertex
    // processing. A palette size of 0 with parameter 2 gives mode 2.
    std::uint32_t mode = 0;
    if (m_palette_size != 0 && !m_device->mixed_vertex_processing())
        mode |= k_skin_indexed;
    if (allow_software)
        mode |= k_skin_allow_software;
    // The caller receives the model's initial reference. The loaded data is destroyed on return,
    // so the model must not keep references into it.
    return new skin_model(*m_device, *data, m_palette_size, mode);
}

}  // namespace vask
