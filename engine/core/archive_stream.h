#pragma once

// The byte ends of a tessarin archive: an in-memory block read from a read_stream,
// a disk file written through the Windows file operations, a disk file that replaces
// another only when complete, and a growing memory block for callers that want the
// bytes themselves.

#include "engine/core/file_replacement.h"
#include "engine/core/read_stream.h"
#include "platform/win32/file_io.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessarin {

class input_stream {
public:
    virtual ~input_stream() = default;
    // Copies up to n bytes; returns how many came.
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    // The bytes still to come, so that a count read from the data can be checked
    // before anything is sized from it.
    virtual std::uint64_t remaining() const = 0;
};

class output_stream {
public:
    virtual ~output_stream() = default;
    // Returns the bytes written; fewer than n means the write failed.
    virtual std::size_t write(const void* buffer, std::size_t n) = 0;
    // Finishes the output; false when bytes written before are lost after all (some
    // write errors show only here).
    virtual bool close() { return true; }
};

// Reads the whole contents of a read_stream, which it owns; a null stream is empty.
class block_input final : public input_stream {
public:
    explicit block_input(vask::read_stream_ptr stream);
    std::size_t read(void* buffer, std::size_t n) override;
    std::uint64_t remaining() const override { return m_bytes.size() - m_position; }

private:
    std::size_t m_position = 0;
    vask::read_stream_ptr m_stream;
    std::span<const std::uint8_t> m_bytes;
};

// A disk file created (or truncated) at construction. A file that could not be
// created writes nothing and reports 0 bytes for every write. The destructor closes
// a file not closed yet, without a result: call close to learn it.
class file_output final : public output_stream {
public:
    explicit file_output(const std::wstring& path);
    ~file_output() override;
    file_output(const file_output&) = delete;
    file_output& operator=(const file_output&) = delete;

    bool is_open() const { return m_handle != win32::k_invalid_file_handle; }
    std::size_t write(const void* buffer, std::size_t n) override;
    // False when the file was not open or its close failed.
    bool close() override;

private:
    win32::file_handle m_handle;
};

std::unique_ptr<file_output> make_file_output(const std::wstring& path);

// A disk file that replaces path only when every byte reached the disk (see
// vask::file_replacement): close puts it in place, and an output destroyed without
// a successful close leaves path as it was.
class replacing_output final : public output_stream {
public:
    explicit replacing_output(std::wstring path) : m_file(std::move(path)) {}
    bool is_open() const { return m_file.is_open(); }
    std::size_t write(const void* buffer, std::size_t n) override { return m_file.write(buffer, n) ? n : 0; }
    bool close() override { return m_file.commit(); }

private:
    vask::file_replacement m_file;
};

class memory_output final : public output_stream {
public:
    std::size_t write(const void* buffer, std::size_t n) override;
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace tessarin
