#pragma once

// PCM decoded from an Ogg Vorbis file held whole in memory (one read_stream),
// 16-bit signed little-endian, through libvorbisfile. A file that is missing or
// is not Vorbis leaves the source without a format, and read gives 0.

#include "engine/audio/sound_source.h"
#include "engine/core/read_stream.h"

#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <string>

namespace vask {

class ogg_sound_source final : public sound_source {
public:
    // Opens the name through open_stream.
    explicit ogg_sound_source(const std::wstring& name);
    // Over a stream already opened (null for none); name is for the log.
    ogg_sound_source(const std::wstring& name, read_stream_ptr stream);
    ~ogg_sound_source() override;
    ogg_sound_source(const ogg_sound_source&) = delete;
    ogg_sound_source& operator=(const ogg_sound_source&) = delete;

    bool is_open() override { return true; }
    std::int32_t length(int unit) override;
    const mmio::wave_format_ex* format() override { return m_opened ? &m_format : nullptr; }
    void seek(std::int32_t position, int unit) override;
    std::int32_t position(int unit) override;
    std::int32_t read(void* buffer, std::uint32_t bytes) override;

private:
    static std::size_t read_callback(void* out, std::size_t size, std::size_t count, void* self);
    static int seek_callback(void* self, ogg_int64_t offset, int whence);
    static long tell_callback(void* self);

    // Owned here alone: vorbisfile gets no close callback, so the stream is freed
    // once, by this object, whether the open succeeded or not.
    read_stream_ptr m_stream;
    std::int64_t m_position = 0;
    OggVorbis_File m_file{};
    bool m_opened = false;
    mmio::wave_format_ex m_format;
};

}  // namespace vask
