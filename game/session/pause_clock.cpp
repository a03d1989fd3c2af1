/*
 * Totals the finished pauses and subtracts one still open live, so game time stands still while
 * paused.
 */
#include "game/session/pause_clock.h"

void pause_clock::set_paused(vask::time_stamp now, bool paused)
{
    if (paused == m_paused)
        return;
    if (m_paused)
        m_paused_total += now - m_pause_start;
    m_paused = paused;
    m_pause_start = now;
}

vask::time_stamp pause_clock::game_time(vask::time_stamp now) const
{
    return now - m_paused_total - (m_paused ? now - m_pause_start : 0);
}
