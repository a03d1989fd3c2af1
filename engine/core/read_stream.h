#pragma once

// Whole-file input. Every file the program reads is read whole into memory through
// a read_stream, found through the registered openers (the virtual file system) or,
// when asked, mapped directly from the disk.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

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
using stream_opener = std::function<read_stream_ptr(const std::wstring& name)>;

// from_disk: map the named disk file; otherwise ask the registered openers in
// registration order. Returns null when nothing opens the name.
read_stream_ptr open_stream(const std::wstring& name, bool from_disk = false);

void register_stream_opener(stream_opener opener);
// Empties the registry (tests only).
void clear_stream_openers();

// A copy of a byte range with its line ends folded (LF CR and CR LF become LF).
class text_stream final : public read_stream {
public:
    text_stream(std::wstring name, std::span<const std::uint8_t> bytes);
    bool is_open() const override { return true; }
    std::uint32_t size() const override { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::span<const std::uint8_t> data() override { return m_bytes; }
    const std::wstring& name() const override { return m_name; }

private:
    std::wstring m_name;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace vask
