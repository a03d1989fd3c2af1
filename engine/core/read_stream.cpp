/*
 * Finds a stream by name, either as a mapped file on disk or through the registered openers, and
 * builds text streams that hold their own copy of the bytes with two-byte line ends folded into
 * one.
 */
#include "engine/core/read_stream.h"

#include "engine/core/mapped_file_stream.h"

namespace vask {

namespace {
std::vector<stream_opener>& registry()
{
    static std::vector<stream_opener> openers;
    return openers;
}
}  // namespace

read_stream_ptr open_stream(const std::wstring& name, bool from_disk)
{
    if (from_disk) {
        auto stream = std::make_unique<mapped_file_stream>(name);
        if (!stream->is_open())
            return nullptr;
        return stream;
    }
    // Openers are asked in registration order and the first stream returned wins, so an earlier
    // opener hides later ones.
    for (const auto& opener : registry()) {
        if (auto s = opener(name))
            return s;
    }
    return nullptr;
}

void register_stream_opener(stream_opener opener) { registry().push_back(std::move(opener)); }

void clear_stream_openers() { registry().clear(); }

text_stream::text_stream(std::wstring name, std::span<const std::uint8_t> bytes) : m_name(std::move(name))
{
    m_bytes.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        // Both CR LF and LF CR count as one line end; "\n\n" stays two, and a lone '\r' is kept.
        if ((c == '\n' || c == '\r') && i + 1 < bytes.size() && bytes[i + 1] == (c == '\n' ? '\r' : '\n')) {
            m_bytes.push_back('\n');
            ++i;
        } else {
            m_bytes.push_back(c);
        }
    }
}

}  // namespace vask
