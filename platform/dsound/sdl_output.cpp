#include "platform/dsound/detail/direct_sound.h"

#include <SDL.h>

namespace dsound::detail {

namespace {

void audio_callback(void* user, Uint8* stream, int bytes)
{
    static_cast<dsound::mixer*>(user)->mix(reinterpret_cast<std::int16_t*>(stream),
                                           static_cast<std::uint32_t>(bytes) / (2 * mixer::k_channels));
}

}  // namespace

std::uint32_t open_sdl_output(dsound::mixer& m)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(m.rate());
    want.format = AUDIO_S16SYS;
    want.channels = mixer::k_channels;
    // 512 frames (12 ms) a callback: the play cursors move in steps that small.
    want.samples = 512;
    want.callback = audio_callback;
    want.userdata = &m;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void close_sdl_output(std::uint32_t device)
{
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace dsound::detail
