/*
 * Both kinds of stream own their bytes in a vector, so the caller's range may go once construction
 * returns; text is folded before it reaches the base class, so size() counts folded bytes.
 */
#include "engine/core/memory_stream.h"

namespace vask {

namespace {

std::vector<std::uint8_t> fold_line_ends(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> folded;
    folded.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        // Two different line-end bytes make one pair: CR LF LF gives two LFs, LF LF stays two, and
        // a lone CR stays CR.
        if ((c == '\n' || c == '\r') && i + 1 < bytes.size() && bytes[i + 1] == (c == '\n' ? '\r' : '\n')) {
            folded.push_back('\n');
            ++i;
        } else {
            folded.push_back(c);
        }
    }
    return folded;
}

}  // namespace

memory_stream::memory_stream(std::wstring name, std::vector<std::uint8_t> bytes)
    : m_name(std::move(name)), m_bytes(std::move(bytes))
{
}

memory_stream::memory_stream(std::wstring name, std::span<const std::uint8_t> bytes)
    : memory_stream(std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()))
{
}

text_stream::text_stream(std::wstring name, std::span<const std::uint8_t> bytes)
    : memory_stream(std::move(name), fold_line_ends(bytes))
{
}

}  // namespace vask
