#pragma once

// Whole-file input. Every file the program reads is read whole into memory through
// a read_stream; open_stream.h finds one by name.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vask {

class read_stream {
public:
    virtual ~read_stream() = default;
    virtual bool is_open() const = 0;
    virtual std::uint32_t size() const = 0;
    // The whole contents, valid as long as the stream lives. A stream whose bytes
    // cannot be had throws std::runtime_error rather than give fewer.
    virtual std::span<const std::uint8_t> data() = 0;
    virtual const std::wstring& name() const = 0;
};

// The largest file read whole into memory; a larger one does not open (and says so
// in the error log), so that a huge file in the data neither exhausts the memory
// nor reads as an empty file.
inline constexpr std::uint32_t k_whole_file_limit = 64u * 1024 * 1024;

using read_stream_ptr = std::unique_ptr<read_stream>;

}  // namespace vask
