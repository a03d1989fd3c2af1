#pragma once

// The game clock's pause bookkeeping: the real time left out of the game clock while
// it stood, so that the game time is the real time minus every pause.

#include "engine/core/time.h"

class pause_clock {
public:
    // A request that matches the current state changes nothing; otherwise the pause
    // (or the run) starts at now, and a pause that ends is added to the total.
    void set_paused(vask::time_stamp now, bool paused);
    vask::time_stamp game_time(vask::time_stamp now) const;
    // Leaves the extra time out of the game clock, as if the clock had stood for it.
    void skip(vask::time_stamp extra) { m_paused_total += extra; }
    void reset() { *this = pause_clock(); }

    bool paused() const { return m_paused; }
    vask::time_stamp pause_start() const { return m_pause_start; }
    vask::time_stamp paused_total() const { return m_paused_total; }

private:
    bool m_paused = false;
    vask::time_stamp m_pause_start = 0;
    vask::time_stamp m_paused_total = 0;
};
