/*
 * Walks the chunks of a RIFF image held in memory with a single read position. descend finds a
 * chunk and stops at its contents, read and seek move within the image, and ascend jumps past the
 * chunk using the record descend filled in. The position never passes the end of the image, which
 * is why the subtractions from its size cannot wrap.
 */
#include "platform/mmio/riff_reader.h"

#include <algorithm>
#include <cstring>

namespace mmio {

bool riff_reader::read_u32(std::uint32_t& value)
{
    if (m_bytes.size() - m_position < 4)
        return false;
    const std::uint8_t* p = m_bytes.data() + m_position;
    value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    m_position += 4;
    return true;
}

// On entry chunk holds what to look for: its id, or its type for a RIFF or LIST search. It is
// overwritten only on success; on failure the position returns to where it was.
mmresult riff_reader::descend(chunk_info& chunk, const chunk_info* parent, std::uint32_t flags)
{
    // 64-bit, so that a stated size near 4 GiB cannot wrap the arithmetic.
    std::uint64_t end = m_bytes.size();
    if (parent)
        end = std::min<std::uint64_t>(end, std::uint64_t{parent->data_offset} + parent->size);
    // Without a find flag the next chunk is taken, whatever its id.
    const bool find = (flags & (k_mmio_findchunk | k_mmio_findriff | k_mmio_findlist)) != 0;
    const fourcc wanted_id = (flags & k_mmio_findriff) ? k_fourcc_riff : (flags & k_mmio_findlist) ? k_fourcc_list : chunk.id;
    const bool match_type = (flags & (k_mmio_findriff | k_mmio_findlist)) != 0;

    const std::uint32_t start = m_position;
    for (;;) {
        if (std::uint64_t{m_position} + 8 > end) {
            m_position = start;
            return k_mmioerr_chunknotfound;
        }
        chunk_info found;
        // The results need no check: the test above leaves 8 bytes, and end is never beyond the
        // image.
        read_u32(found.id);
        read_u32(found.size);
        // Taken before the type is read, because a RIFF or LIST size counts the 4 type bytes too.
        found.data_offset = m_position;
        const bool has_type = found.id == k_fourcc_riff || found.id == k_fourcc_list;
        if (has_type) {
            if (std::uint64_t{m_position} + 4 > end) {
                m_position = start;
                return k_mmioerr_chunknotfound;
            }
            read_u32(found.type);
        }
        // The stated size is not compared with the end here, so a chunk cut short is still
        // returned; read refuses what is not there.
        if (!find || (found.id == wanted_id && (!match_type || found.type == chunk.type))) {
            chunk = found;
            return k_mmsyserr_noerror;
        }
        // Chunks are padded to even length: data at 20 with size 5 puts the next header at 26.
        const std::uint64_t next = std::uint64_t{found.data_offset} + found.size + (found.size & 1);
        if (next > end) {
            m_position = start;
            return k_mmioerr_chunknotfound;
        }
        m_position = static_cast<std::uint32_t>(next);
    }
}

// Works from any position, since the target comes from the chunk alone. If it lies past the image,
// the position goes to the end and an error is returned.
mmresult riff_reader::ascend(const chunk_info& chunk)
{
    const std::uint64_t next = std::uint64_t{chunk.data_offset} + chunk.size + (chunk.size & 1);
    if (next > m_bytes.size()) {
        m_position = static_cast<std::uint32_t>(m_bytes.size());
        return k_mmioerr_cannotseek;
    }
    m_position = static_cast<std::uint32_t>(next);
    return k_mmsyserr_noerror;
}

// All or nothing: a request for more than is left returns -1 and moves nothing. Counts above
// 0x7FFFFFFF would not fit the signed result.
std::int32_t riff_reader::read(void* out, std::uint32_t bytes)
{
    if (bytes > m_bytes.size() - m_position || bytes > 0x7FFFFFFFu)
        return -1;
    if (bytes)
        std::memcpy(out, m_bytes.data() + m_position, bytes);
    m_position += bytes;
    return static_cast<std::int32_t>(bytes);
}

std::int64_t riff_reader::seek(std::int64_t offset, int origin)
{
    std::int64_t target = offset;
    if (origin == k_seek_cur)
        target += m_position;
    else if (origin != k_seek_set)
        return -1;
    // The end itself is a valid target; a refused seek leaves the position unchanged.
    if (target < 0 || target > static_cast<std::int64_t>(m_bytes.size()))
        return -1;
    m_position = static_cast<std::uint32_t>(target);
    return target;
}

}  // namespace mmio
