#pragma once

// Finding a file by name: through the registered openers (the virtual file system)
// or, when asked, directly on the disk.

#include "engine/core/read_stream.h"

#include <functional>
#include <string>

namespace vask {

using stream_opener = std::function<read_stream_ptr(const std::wstring& name)>;

// from_disk: read the named disk file (see disk_file_stream); otherwise ask the
// registered openers in registration order. Returns null when nothing opens the name.
read_stream_ptr open_stream(const std::wstring& name, bool from_disk = false);

void register_stream_opener(stream_opener opener);
// Empties the registry (tests only).
void clear_stream_openers();

}  // namespace vask
