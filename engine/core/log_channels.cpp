#include "engine/core/log_channels.h"

namespace vask {

#define VASK_CHANNEL(accessor)               \
    const log_channel& accessor()            \
    {                                        \
        static const log_channel channel;    \
        return channel;                      \
    }

VASK_CHANNEL(log_resource)
VASK_CHANNEL(log_warning)
VASK_CHANNEL(log_error)
VASK_CHANNEL(log_debug)
VASK_CHANNEL(log_gfx)
VASK_CHANNEL(log_sound)
VASK_CHANNEL(log_game)

#undef VASK_CHANNEL

}  // namespace vask
