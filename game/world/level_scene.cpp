/*
 * Fills an arena from a level description in a fixed sequence: walls from the outlines, then
 * surroundings and effects from the objects, then bricks. Meshes, textures, materials, sounds and
 * effects are looked up through the world services of the build context, whose services and
 * description pointers must be set. Bricks are gathered in a list of their own and join the arena
 * together, because settling them needs the complete set.
 */
#include "game/world/level_scene.h"

#include "engine/core/log_channels.h"
#include "engine/core/transforms.h"
#include "game/world/arena.h"

namespace {

vask::transform transform_of(const placement& p) { return {p.m_rotation, p.m_translation, p.m_scale}; }

// Outlines are closed: the modulo joins the last point to the first, so four points give the edges
// 0-1, 1-2, 2-3 and 3-0. An empty outline never enters the loop, so there is no modulo by zero.
void add_walls(const arena_desc& desc, arena& target)
{
    const d3dx::vector2 offset(0.0f, 0.0f);
    for (const wall_outline& outline : desc.m_outlines) {
        const std::size_t count = outline.m_points.size();
        for (std::size_t i = 0; i < count; ++i) {
            const d3dx::vector2 p0 = outline.m_points[i] + offset;
            const d3dx::vector2 p1 = outline.m_points[(i + 1) % count] + offset;
            // Keeps wall_box from dividing by a zero length, as with repeated points. Written as a
            // negated >=, the test also skips an edge whose length is NaN.
            if (!(d3dx::vec2_length(p1 - p0) >= k_min_wall_length))
                continue;
            target.m_walls.push_back(wall_box(p0, p1));
        }
    }
}

// Kinds 2, 5 and 7 become surroundings and kind 4 an effect; others are ignored. Kind 2 keeps the
// render class that surrounding_desc starts with.
void add_object(const level_build_context& context, const object_desc& object, arena& target)
{
    world_services& services = *context.m_services;
    switch (object.m_kind) {
    case 2:
    case 5:
    case 7: {
        surrounding_desc d;
        if (object.m_kind == 7) {
            d.m_render_class = surrounding_desc::k_overlay;
        } else if (object.m_kind == 5) {
            d.m_render_class = surrounding_desc::k_shadow;
            // A mismatch is only logged; the object still goes in as a shadow.
            if (object.m_material_name != L"surrounding.shadow")
                vask::log_record(vask::log_error())
                    << "material == " << object.m_material_name << ", but type is shadow!\n";
        }
        d.m_transparent =
            object.m_material_name == L"surrounding.alpha" || object.m_material_name == L"surrounding.add";
        d.m_mesh = services.mesh(object.m_mesh_name);
        d.m_world = vask::transform_to_matrix(transform_of(object.m_placement));
        d.m_texture = services.texture(object.m_texture_name);
        target.add_surrounding(services.material(object.m_material_name), d);
        break;
    }
    case 4: {
        effect_handle effect = services.create_effect(object.m_effect_name, 0);
        place_effect(effect, vask::transform_to_matrix(transform_of(object.m_placement)));
        target.add_effect(effect);
        break;
    }
    default:
        break;
    }
}

}  // namespace

// The length of the edge must not be zero. For (0, 0) to (4, 0), axis0 is (1, 0) and axis1 is (0,
// -1), the right-hand side. Stepping back half a unit along axis1 puts the centre at (2, 0.5), and
// half extents of 2 and 0.5 make the box span y from 0 to 1.
vask::oriented_box wall_box(d3dx::vector2 p0, d3dx::vector2 p1)
{
    const d3dx::vector2 d = p1 - p0;
    const float len = d3dx::vec2_length(d);
    const d3dx::vector2 axis0 = d / len;
    const d3dx::vector2 axis1 = d3dx::vector2(d.y, -d.x) / len;
    return {(p0 + p1) * 0.5f - axis1 * 0.5f, axis0, axis1, {len / 2.0f, 0.5f}};
}

void build_level_scene(const level_build_context& context, const brick_type_map& types, arena& target)
{
    const arena_desc& desc = *context.m_desc;
    world_services& services = *context.m_services;
    add_walls(desc, target);
    for (const object_desc& object : desc.m_objects)
        add_object(context, object, target);

    brick_list built;
    int serial = 0;
    for (const brick_desc& record : desc.m_bricks) {
        // Counted before the type lookup, so the serial is the index of the record in the
        // description and a skipped record does not shift the later ones.
        const int this_serial = serial++;
        const auto type = types.find(record.m_class_name);
        if (type == types.end()) {
            vask::log_record(vask::log_debug()) << record.m_class_name << " class not found\n";
            continue;
        }
        brick_init init;
        init.m_type = type->second;
        // The matrix carries rotation and translation only; the scale travels beside it in
        // m_placement_scale.
        vask::transform unscaled = transform_of(record.m_placement);
        unscaled.m_scale = {1.0f, 1.0f, 1.0f};
        init.m_placement = vask::transform_to_matrix(unscaled);
        init.m_placement_scale = record.m_placement.m_scale;

        const bounds_desc& b = record.m_bounds;
        const placement& bp = record.m_box_placement;
        // Width and depth shrink by one percent while the height stays full. Two unscaled bricks
        // of half width 1 set side by side thus leave a gap of 0.02 between their boxes, but
        // stacked ones still touch.
        const d3dx::vector3 half = (b.m_max - b.m_min) * 0.5f;
        init.m_box = vask::oriented_box3(
            {half.x * 0.99f * bp.m_scale.x, half.y * bp.m_scale.y, half.z * 0.99f * bp.m_scale.z}, bp.m_rotation,
            (b.m_min + b.m_max) * 0.5f + bp.m_translation);

        init.m_material = services.material(record.m_material_name);
        init.m_texture = services.texture(record.m_texture_name);
        if (!init.m_type->m_expl_sound.empty())
            init.m_explosion_sound = services.sound(init.m_type->m_expl_sound);
        if (!init.m_type->m_hit_sound.empty())
            init.m_hit_sound = services.sound(init.m_type->m_hit_sound);
        // The type decides which model is set: a skinned one for animated bricks, otherwise a
        // static mesh. Both come from the "brick/" folder.
        if (init.m_type->m_animated != 0)
            init.m_skin_model = services.skin_model(L"brick/" + record.m_mesh_name, 0);
        else
            init.m_mesh = services.mesh(L"brick/" + record.m_mesh_name);

        auto made = make_brick(init, services, context.m_sounds);
        made->m_serial = this_serial;
        built.push_back(std::move(made));
    }
    // Until here the arena's brick list is untouched, so a load failure thrown in the loop adds no
    // bricks, though walls and objects are already in.
    target.m_bricks.splice(target.m_bricks.end(), built);
    target.settle_bricks();
}
