#pragma once

// Plain float records of the level files: points, vectors and rotations as they are
// stored, compared bit-free by value. The maths types of the renderer are made from
// them where they are used.

struct vec2 {
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool operator==(const vec2&) const = default;
};

struct vec3 {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    bool operator==(const vec3&) const = default;
};

struct quat {
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_w = 1.0f;
    bool operator==(const quat&) const = default;
};
