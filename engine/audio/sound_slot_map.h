#pragma once

// The numbered sound slots of a screen. Game objects request a static sound in a
// slot during their update; the screen starts the pending sounds once per frame,
// so one slot plays one sound at a time and a sound requested several times in a
// frame starts once.

#include "engine/audio/static_sound.h"
#include "engine/core/resource_cache.h"

#include <cstdint>
#include <map>

namespace vask {

class sound_slot_map {
public:
    using entry = resource_entry<static_sound>;

    struct slot {
        entry* m_pending = nullptr;
        entry* m_playing = nullptr;  // a finished sound stays here until replaced
    };

    // Replaces the slot's pending sound: an earlier request of the same frame is
    // dropped.
    void request(std::int32_t slot_number, entry* sound);
    // In slot order, for each slot with a pending sound: stops the one playing
    // there and starts the pending one from the beginning.
    void update();

    const std::map<std::int32_t, slot>& slots() const { return m_slots; }

private:
    std::map<std::int32_t, slot> m_slots;
};

}  // namespace vask
