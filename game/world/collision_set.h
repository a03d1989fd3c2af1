#pragma once

// The solid shapes of one arena update with their bounding boxes, swept by moving
// circles (balls, shots, explosions) for the nearest contact.

#include "engine/core/collision_2d.h"

#include <cassert>
#include <cstddef>
#include <list>
#include <memory>
#include <vector>

class brick;
class roaming_obstacle;

using brick_list = std::list<std::shared_ptr<brick>>;
using obstacle_list = std::list<std::shared_ptr<roaming_obstacle>>;

enum class shape_kind : int {
    k_off = 0,  // ignored by sweeps
    k_brick = 1,
    k_wall = 2,
    k_circle = 3,
};

enum class sweep_mode : int {
    k_nearest = 1,
    k_collect = 2,  // nearest contact and the list of successive nearest contacts
};

struct collision_shape {
    shape_kind m_kind = shape_kind::k_off;
    float m_min_x = 0.0f;
    float m_min_y = 0.0f;
    float m_max_x = 0.0f;
    float m_max_y = 0.0f;
    const vask::oriented_box* m_box = nullptr;  // brick and wall shapes
    const vask::circle* m_circle = nullptr;     // circle shapes
    brick_list::iterator m_brick{};
    const void* m_wall_tag = nullptr;
    obstacle_list::iterator m_owner{};
};

// Lives for one update. Shapes point at boxes and circles owned by the arena's
// objects, which must outlive the set; contact pointers stay valid until the next
// shape is added.
class collision_set {
public:
    collision_set();

    // Box shapes of any kind but k_circle; the brick entry is kept for brick shapes.
    int add_shape(shape_kind kind, const vask::oriented_box& box, brick_list::iterator brick = {});
    // A circle shape (k_circle) owned by an obstacle.
    int add_shape(const vask::circle& c, obstacle_list::iterator owner = {});
    int add_wall(const vask::oriented_box& box, const void* tag);

    // Finds the nearest contact of the circle moving with speed x direction within
    // limit; k_collect also lists every shape that was the nearest so far, in shape
    // order. The contact is kept until the next sweep that finds one.
    bool sweep(const vask::circle& c, d3dx::vector2 direction, float speed, float limit, sweep_mode mode);

    // index: one that add_shape or add_wall returned for this set (checked in debug
    // and sanitizer builds, like every index the caller must keep in range).
    void switch_off(int index) { m_shapes[checked(index)].m_kind = shape_kind::k_off; }
    // Shapes over this box or circle are skipped by sweeps; null skips nothing.
    void set_ignored_box(const vask::oriented_box* box) { m_ignored_box = box; }
    void set_ignored_circle(const vask::circle* c) { m_ignored_circle = c; }

    const collision_shape& best() const { return m_best; }
    const std::vector<collision_shape*>& contacts() const { return m_contacts; }
    float contact_time() const { return m_t; }
    d3dx::vector2 contact_normal() const { return m_normal; }
    d3dx::vector2 motion() const { return m_motion; }
    const std::vector<collision_shape>& shapes() const { return m_shapes; }
    const collision_shape& shape(int index) const { return m_shapes[checked(index)]; }

private:
    int append(collision_shape shape);
    std::size_t checked(int index) const
    {
        assert(index >= 0 && static_cast<std::size_t>(index) < m_shapes.size());
        return static_cast<std::size_t>(index);
    }

    collision_shape m_best;
    std::vector<collision_shape*> m_contacts;
    float m_t = 0.0f;
    d3dx::vector2 m_normal;
    d3dx::vector2 m_motion;
    const vask::oriented_box* m_ignored_box = nullptr;
    const vask::circle* m_ignored_circle = nullptr;
    std::vector<collision_shape> m_shapes;
};

// Carriers bounce off the walls without a collision set: the first wall contact that
// is earlier than best's preset time replaces best.
bool sweep_walls(const std::vector<vask::oriented_box>& walls, const vask::circle& c, d3dx::vector2 direction,
                 float speed, float limit, vask::sweep_result& best);
