#pragma once

// A read_stream over a copy of some bytes, for tests and fuzz targets that feed
// binary data to readers (text_stream would fold its line ends).

#include "engine/core/memory_stream.h"

#include <memory>
#include <span>
#include <string>

namespace quillent_test {

inline vask::read_stream_ptr make_memory_stream(std::span<const std::uint8_t> bytes, std::wstring name = L"memory")
{
    return std::make_unique<vask::memory_stream>(std::move(name), bytes);
}

}  // namespace quillent_test
