#include "engine/audio/sound_slot_map.h"

namespace vask {

void sound_slot_map::request(std::int32_t slot_number, entry* sound) { m_slots[slot_number].m_pending = sound; }

void sound_slot_map::update()
{
    for (auto& [number, s] : m_slots) {
        if (!s.m_pending)
            continue;
        if (s.m_playing && s.m_playing->m_object)
            s.m_playing->m_object->stop();
        s.m_playing = s.m_pending;
        s.m_pending = nullptr;
        static_sound* sound = s.m_playing->m_object;
        if (!sound)
            continue;
        // The volume read back is set 1000 lower, then as read; play ends at 0
        // plus the device's attenuation whatever it was.
        const std::int32_t v = sound->get_volume();
        sound->set_volume(v - 1000);
        sound->set_volume(v);
        sound->stop();
        sound->play();
    }
}

}  // namespace vask
