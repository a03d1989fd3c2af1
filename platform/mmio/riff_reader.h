#pragma once

// RIFF chunk navigation in the manner of the Windows multimedia file I/O calls
// (mmioDescend, mmioAscend, mmioRead, mmioSeek), over bytes held in memory. The
// reader never reads outside its bytes: a chunk or a read that runs past them
// fails instead.

#include <cstdint>
#include <span>

namespace mmio {

using fourcc = std::uint32_t;

constexpr fourcc make_fourcc(char a, char b, char c, char d)
{
    return static_cast<fourcc>(static_cast<std::uint8_t>(a)) | (static_cast<fourcc>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<fourcc>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<fourcc>(static_cast<std::uint8_t>(d)) << 24);
}

constexpr fourcc k_fourcc_riff = make_fourcc('R', 'I', 'F', 'F');
constexpr fourcc k_fourcc_list = make_fourcc('L', 'I', 'S', 'T');

// Results (MMSYSERR / MMIOERR values).
using mmresult = std::uint32_t;
constexpr mmresult k_mmsyserr_noerror = 0;
constexpr mmresult k_mmioerr_cannotseek = 266;
constexpr mmresult k_mmioerr_chunknotfound = 265;
constexpr mmresult k_mmioerr_cannotread = 262;

// Descend flags.
constexpr std::uint32_t k_mmio_findchunk = 0x0010;
constexpr std::uint32_t k_mmio_findriff = 0x0020;
constexpr std::uint32_t k_mmio_findlist = 0x0040;

// Seek origins.
constexpr int k_seek_set = 0;
constexpr int k_seek_cur = 1;

// MMCKINFO: the chunk id, its size as the file states it, the form or list type
// (RIFF and LIST only) and the offset of its data (the form type's offset for RIFF
// and LIST).
struct chunk_info {
    fourcc id = 0;
    std::uint32_t size = 0;
    fourcc type = 0;
    std::uint32_t data_offset = 0;
};

class riff_reader {
public:
    explicit riff_reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Reads the chunk header at the position, or with a find flag the first chunk
    // from there with the id (and for RIFF and LIST the type) given in `chunk`,
    // skipping others with their pad byte. The search stays inside parent's data
    // when a parent is given. Afterwards the position is the chunk's data (past
    // the type for RIFF and LIST).
    mmresult descend(chunk_info& chunk, const chunk_info* parent, std::uint32_t flags);
    // Moves past the end of the chunk and its pad byte.
    mmresult ascend(const chunk_info& chunk);
    // Copies up to bytes from the position; -1 when the bytes end first (nothing
    // moves then).
    std::int32_t read(void* out, std::uint32_t bytes);
    // The new position, or -1 for one outside the bytes.
    std::int64_t seek(std::int64_t offset, int origin);

    std::uint32_t position() const { return m_position; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_bytes.size()); }

private:
    bool read_u32(std::uint32_t& value);

    std::span<const std::uint8_t> m_bytes;
    std::uint32_t m_position = 0;
};

}  // namespace mmio
