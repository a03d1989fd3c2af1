#pragma once

// The pieces of the arena's update that stand on their own: the scratch records of
// one frame, the score blob a brick drops and the draw that may turn it into a
// bonus, and the score arithmetic.

#include "game/world/arena.h"
#include "game/world/fixed_array.h"

#include <cstddef>
#include <cstdint>

// Why a brick was hit in a frame.
enum class hit_cause : int {
    k_ball = 0,
    k_shot = 1,
    k_explosion = 2,  // also a destruction queued by a modifier
};

struct hit_record {
    float m_push_x = 0.0f;
    float m_push_y = 0.0f;
    brick_list::iterator m_brick{};
    hit_cause m_cause = hit_cause::k_ball;
};

inline constexpr std::size_t k_hit_capacity = 384;
inline constexpr std::size_t k_lost_ball_capacity = 64;
using hit_array = fixed_array<hit_record, k_hit_capacity>;

// Keeps the first record of each brick and orders the kept ones by the bricks'
// serials (records of bricks with one serial stay in the order they were made), so
// that a replay destroys the bricks of a frame in the same order on every run.
void unique_hits(hit_array& hits);

// The score blob of a brick type's "score": up to 15 the small one, up to 30 the
// middle one, above that the big one.
int score_blob_kind(int brick_score);

// The kind a destroyed brick drops, seconds_since_drop after the previous drop, with
// ball_count balls in play: its blob, or for bricks of "score" up to 30 a bonus of
// the drop table by chance. Draws from the program-wide generator.
int choose_drop_kind(int brick_score, double seconds_since_drop, std::size_t ball_count);

// score + multiplier x gain, held within 0 .. 2147483647.
std::int32_t credit_score(std::int32_t score, int multiplier, int gain);
