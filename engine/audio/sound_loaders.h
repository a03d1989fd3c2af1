#pragma once

// The resource manager's loaders of static and streaming sounds: a name becomes
// a sound over the right source. They never return null; a missing file gives
// one second of silence (static) or a stream without a format (silent).

#include "engine/audio/sound_device.h"
#include "engine/audio/static_sound.h"
#include "engine/audio/streaming_sound.h"
#include "engine/core/resource_cache.h"

#include <string>

namespace vask {

// Whether the path ends with the extension, counted only when its first
// occurrence in the path is at the end (case-sensitive): "a.wav.wav" does not
// end with ".wav".
bool ends_with_extension(const std::wstring& path, const std::wstring& extension);

class static_sound_loader final : public resource_loader<static_sound> {
public:
    // folder + name + extension is the path (the manager passes an empty extension).
    static_sound_loader(sound_device* device, std::wstring folder, std::wstring extension);

    // A path ending in ".wav" or ".ogg" is that kind; otherwise path + ".wav",
    // then path + ".ogg" are looked for in the virtual file system; neither gives
    // silence. The sound is filled. The parameter is not used.
    static_sound* load(const std::wstring& name, std::int32_t parameter) override;

private:
    sound_device* m_device;
    std::wstring m_folder;
    std::wstring m_extension;
};

class streaming_sound_loader final : public resource_loader<streaming_sound> {
public:
    // The manager passes ".ogg" as the extension.
    streaming_sound_loader(sound_device* device, std::wstring folder, std::wstring extension);

    // Ogg for a path ending in ".ogg", WAV for any other; nothing is probed. The
    // sound is not playing. The parameter is not used.
    streaming_sound* load(const std::wstring& name, std::int32_t parameter) override;

private:
    sound_device* m_device;
    std::wstring m_folder;
    std::wstring m_extension;
};

}  // namespace vask
