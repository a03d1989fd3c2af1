/*
 * Collects solid shapes with their bounding boxes and finds the first one that a moving circle
 * touches. Shapes are added first, each with bounds computed at that moment, and sweep then skips
 * those whose bounds miss the path before it runs the exact circle or box test. The winning shape
 * and its time, normal and motion stay in the set for the accessors to read. sweep_walls does the
 * same search over plain boxes, without bounds or stored state.
 */
#include "game/world/collision_set.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::size_t k_reserved = 512;

struct bounds {
    float m_min_x, m_min_y, m_max_x, m_max_y;
};

bounds circle_bounds(const vask::circle& c)
{
    return {c.m_x - c.m_radius, c.m_y - c.m_radius, c.m_x + c.m_radius, c.m_y + c.m_radius};
}

bounds box_bounds(const vask::oriented_box& box)
{
    // Starts inverted so that the first corner replaces all four values. lowest() is needed
    // because min() of a float is its smallest positive value.
    bounds b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (int i = 0; i < 4; ++i) {
        const d3dx::vector2 p = box.corner_offset(i);
        b.m_min_x = std::min(b.m_min_x, p.x);
        b.m_min_y = std::min(b.m_min_y, p.y);
        b.m_max_x = std::max(b.m_max_x, p.x);
        b.m_max_y = std::max(b.m_max_y, p.y);
    }
    // The corners are offsets, so the centre is added once at the end. Offsets of up to 1 in x and
    // 2 in y around (5, 5) give x from 4 to 6 and y from 3 to 7.
    return {b.m_min_x + box.m_centre.x, b.m_min_y + box.m_centre.y, b.m_max_x + box.m_centre.x,
            b.m_max_y + box.m_centre.y};
}

void set_bounds(collision_shape& shape, const bounds& b)
{
    shape.m_min_x = b.m_min_x;
    shape.m_min_y = b.m_min_y;
    shape.m_max_x = b.m_max_x;
    shape.m_max_y = b.m_max_y;
}

// Touching counts as overlapping.
bool bounds_overlap(const collision_shape& shape, const bounds& b)
{
    return !(shape.m_max_x < b.m_min_x || b.m_max_x < shape.m_min_x || shape.m_max_y < b.m_min_y ||
             b.m_max_y < shape.m_min_y);
}

// Contact of the moving circle with one shape.
bool test_shape(const collision_shape& shape, const vask::circle& c, d3dx::vector2 direction, float speed, float limit,
                vask::sweep_result& result)
{
    // The pointer that is set, not m_kind, selects the test, so a shape without a circle must have
    // a box.
    if (shape.m_circle) {
        const vask::circle& s = *shape.m_circle;
        // A circle that already lies inside the obstacle does not collide with it.
        if (vask::circle_contains(s, c))
            return false;
        vask::circle_contact contact;
        if (!vask::sweep_circle_circle(contact, s, c, direction * speed, limit))
            return false;
        result.m_t = contact.m_t;
        result.m_normal = vask::circle_bounce_direction({contact.m_x, contact.m_y}, s, direction);
        result.m_motion = direction * speed;
        return true;
    }
    result.m_t = 1.0f;
    return vask::sweep_circle_box(result, *shape.m_box, c, direction, speed, limit);
}

}  // namespace

collision_set::collision_set()
{
    m_contacts.reserve(k_reserved);
    m_shapes.reserve(k_reserved);
}

// Entries are switched off, not removed, so a returned index stays valid as the set grows. Growth
// may move the entries, however, which invalidates the pointers in m_contacts.
int collision_set::append(collision_shape shape)
{
    m_shapes.push_back(shape);
    return static_cast<int>(m_shapes.size() - 1);
}

int collision_set::add_shape(shape_kind kind, const vask::oriented_box& box, brick_list::iterator brick)
{
    collision_shape shape;
    shape.m_kind = kind;
    shape.m_box = &box;
    shape.m_brick = brick;
    // The bounds are a snapshot while m_box points at the live box. If the box moves after this,
    // sweeps still filter by its old position.
    set_bounds(shape, box_bounds(box));
    return append(shape);
}

int collision_set::add_shape(const vask::circle& c, obstacle_list::iterator owner)
{
    collision_shape shape;
    shape.m_kind = shape_kind::k_circle;
    shape.m_circle = &c;
    shape.m_owner = owner;
    set_bounds(shape, circle_bounds(c));
    return append(shape);
}

int collision_set::add_wall(const vask::oriented_box& box, const void* tag)
{
    collision_shape shape;
    shape.m_kind = shape_kind::k_wall;
    shape.m_box = &box;
    shape.m_wall_tag = tag;
    set_bounds(shape, box_bounds(box));
    return append(shape);
}

bool collision_set::sweep(const vask::circle& c, d3dx::vector2 direction, float speed, float limit, sweep_mode mode)
{
    const bounds from = circle_bounds(c);
    // (direction x speed) x limit, in this order: float products round differently in
    // another order, and a shape that just touches the swept bounds would then be
    // skipped or tested depending on it.
    const d3dx::vector2 end = c.centre() + direction * speed * limit;
    const bounds to = circle_bounds({end.x, end.y, c.m_radius});
    // Covers the start and end circles and thus the straight path between them. Radius 1 from (0,
    // 0) along (1, 0) with speed 10 and limit 0.5 ends at (5, 0), giving x from -1 to 6 and y from
    // -1 to 1.
    const bounds swept{std::min(from.m_min_x, to.m_min_x), std::min(from.m_min_y, to.m_min_y),
                       std::max(from.m_max_x, to.m_max_x), std::max(from.m_max_y, to.m_max_y)};

    // A k_nearest sweep leaves the list of the last k_collect sweep untouched.
    if (mode == sweep_mode::k_collect)
        m_contacts.clear();

    float best_time = std::numeric_limits<float>::max();
    collision_shape* best = nullptr;
    vask::sweep_result best_result;
    for (collision_shape& shape : m_shapes) {
        if (shape.m_kind == shape_kind::k_off || !bounds_overlap(shape, swept))
            continue;
        // The null checks matter: circle shapes have a null m_box and box shapes a null m_circle,
        // so an unset filter would otherwise match them.
        if ((m_ignored_box && shape.m_box == m_ignored_box) || (m_ignored_circle && shape.m_circle == m_ignored_circle))
            continue;
        vask::sweep_result result;
        // On equal times the shape added first wins. Contacts at 0.6, 0.3, 0.4 and 0.1 list the
        // first, second and fourth shape, so the last entry is the nearest.
        if (!test_shape(shape, c, direction, speed, limit, result) || !(result.m_t < best_time))
            continue;
        best_time = result.m_t;
        best = &shape;
        best_result = result;
        if (mode == sweep_mode::k_collect)
            m_contacts.push_back(&shape);
    }

    if (!best)
        return false;
    // A copy, so best() survives later additions, unlike the pointers in contacts().
    m_best = *best;
    m_t = best_result.m_t;
    m_normal = best_result.m_normal;
    m_motion = best_result.m_motion;
    return true;
}

bool sweep_walls(const std::vector<vask::oriented_box>& walls, const vask::circle& c, d3dx::vector2 direction,
                 float speed, float limit, vask::sweep_result& best)
{
    bool replaced = false;
    for (const vask::oriented_box& wall : walls) {
        // Each test works on a copy, so a miss or a later contact cannot disturb best. With a
        // preset time of 1, contacts at 0.7, 0.9 and 0.4 leave 0.4; the caller must set best.m_t
        // beforehand.
        vask::sweep_result result = best;
        if (vask::sweep_circle_box(result, wall, c, direction, speed, limit) && result.m_t < best.m_t) {
            best = result;
            replaced = true;
        }
    }
    return replaced;
}
