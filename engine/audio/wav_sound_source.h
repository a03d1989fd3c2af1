#pragma once

// PCM from a RIFF WAVE file, read through the virtual file system (open_stream)
// on first use. Only PCM plays: format tag 1, or the extensible format with the
// PCM sub-format, 8 or 16 bits, at least one channel. Anything else, a file that
// is missing or one whose header is damaged leaves the source without a format
// (silent) and says why on the "sound" channel.

#include "engine/audio/sound_source.h"
#include "engine/audio/wave_file.h"
#include "engine/core/read_stream.h"

#include <string>

namespace vask {

class wav_sound_source final : public sound_source {
public:
    explicit wav_sound_source(std::wstring name);
    // Over a stream already opened; name is for the log.
    wav_sound_source(std::wstring name, read_stream_ptr stream);

    bool is_open() override { return true; }
    // Frames of the "data" chunk (unit 1); 0 in milliseconds or without a format.
    std::int32_t length(int unit) override;
    const mmio::wave_format_ex* format() override;
    // Only to the start: any other position throws std::logic_error.
    void seek(std::int32_t position, int unit) override;
    std::int32_t position(int) override { return 0; }
    // -1 when the file ends before the bytes its "data" chunk states.
    std::int32_t read(void* buffer, std::uint32_t bytes) override;

private:
    void open_once();

    std::wstring m_name;
    read_stream_ptr m_stream;
    wave_file m_file;
    bool m_tried = false;
    bool m_open = false;
    bool m_read_failed = false;
    mmio::wave_format_ex m_format;
};

}  // namespace vask
