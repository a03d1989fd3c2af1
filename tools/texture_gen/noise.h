#pragma once

// Tileable value noise: lattice noise whose lattice repeats every `period` cells,
// so that a texture made of it wraps without a seam.

#include <cstdint>

namespace texture_gen {

// Smooth noise in 0..1 at (x, y) in lattice cells; the lattice repeats after period.
float value_noise(float x, float y, int period, std::uint32_t seed);
// Octaves of value_noise, each twice the frequency and half the weight; 0..1.
float fbm(float x, float y, int period, int octaves, std::uint32_t seed);
// Distance to the nearest of one jittered point per cell (repeating after period),
// and the distance to the second nearest, for cells, cracks and stones.
struct cell_distance {
    float m_nearest;
    float m_second;
    std::uint32_t m_cell;  // a hash of the nearest point's cell
};
cell_distance cellular(float x, float y, int period, std::uint32_t seed);
// A hash of integers to 0..1.
float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed);

}  // namespace texture_gen
