#pragma once

// The program's seven log channels. Each accessor returns the channel's
// process-wide handle, created on first use.

#include "engine/core/logging.h"

namespace vask {

const log_channel& log_resource();
const log_channel& log_warning();
const log_channel& log_error();
const log_channel& log_debug();
const log_channel& log_gfx();
const log_channel& log_sound();
const log_channel& log_game();

}  // namespace vask
