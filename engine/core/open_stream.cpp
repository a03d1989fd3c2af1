/*
 * Looks a name up either on the disk or in a process-wide list of openers, with no fall-back from
 * one to the other.
 */
#include "engine/core/open_stream.h"

#include "engine/core/disk_file_stream.h"

#include <vector>

namespace vask {

namespace {
std::vector<stream_opener>& registry()
{
    // Built on the first call, so static initialisers elsewhere can already register openers.
    static std::vector<stream_opener> openers;
    return openers;
}
}  // namespace

read_stream_ptr open_stream(const std::wstring& name, bool from_disk)
{
    if (from_disk) {
        auto stream = std::make_unique<disk_file_stream>(name);
        if (!stream->is_open())
            return nullptr;
        return stream;
    }
    // An opener must not register another here: growth would invalidate the iterators.
    for (const auto& opener : registry()) {
        if (auto s = opener(name))
            return s;
    }
    return nullptr;
}

void register_stream_opener(stream_opener opener) { registry().push_back(std::move(opener)); }

void clear_stream_openers() { registry().clear(); }

}  // namespace vask
