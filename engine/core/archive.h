#pragma once

// tessarin, the engine's binary serialiser. An archive is a fixed header followed by
// the values that record readers and writers put there: little-endian 32-bit words,
// narrow strings (count, bytes), wide strings (count, UTF-16 units) and versioned
// objects (a version word whose bit 31 announces a class name, read and dropped).
//
// Reading never trusts the data: every value that the data does not hold completely,
// and every count larger than what is left, raises tessarin::error before anything
// is sized from it. Writing never throws: a short or failed write sets the fail
// flag, later writes do nothing, and the caller decides whether to keep the file.

#include "engine/core/archive_stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace tessarin {

class error : public std::exception {
public:
    const char* what() const noexcept override { return "tessarin::error"; }
    std::uint32_t code() const { return m_code; }

private:
    std::uint32_t m_code = 0;
};

class version_error : public std::exception {
public:
    const char* what() const noexcept override { return "version_error: unsupported version"; }
};

class in_archive {
public:
    explicit in_archive(std::unique_ptr<input_stream> stream);

    // Throws tessarin::error when the archive has failed or has no stream. A short
    // read sets the end flag and returns what came (later reads come short again);
    // a stream that throws sets the fail flag and gives 0.
    std::size_t read(void* buffer, std::size_t n);
    std::uint64_t remaining() const { return m_stream ? m_stream->remaining() : 0; }
    bool failed() const { return m_fail; }
    bool at_end() const { return m_end; }

private:
    std::unique_ptr<input_stream> m_stream;
    bool m_fail = false;
    bool m_end = false;
};

class out_archive {
public:
    explicit out_archive(std::unique_ptr<output_stream> stream);

    // Writes nothing and returns 0 once failed. A missing stream, a count other
    // than n, or any exception from the stream sets the fail flag.
    std::size_t write(const void* buffer, std::size_t n);
    bool failed() const { return m_fail; }
    // For writers that find a value they cannot encode.
    void set_failed() { m_fail = true; }
    // Closes the stream when nothing has failed, and fails the archive when the close
    // does (a write error may show only there); afterwards every write fails. A
    // failed archive's stream is not closed, so that no half-written output is put
    // in place. Returns !failed().
    bool close();

private:
    std::unique_ptr<output_stream> m_stream;
    bool m_fail = false;
};

struct archive_header {
    std::array<char, 8> m_magic{'t', 'e', 's', 's', 'a', 'r', 'i', 'n'};
    std::uint32_t m_word1 = 0;
    std::uint32_t m_word2 = 0;
    std::string m_kind;
};

void write_header(out_archive& ar, const archive_header& header);

// Reads the header at construction. Its contents are kept but never compared: an
// archive is read the same way whatever its magic and kind.
class iarchive {
public:
    explicit iarchive(in_archive& ar);
    in_archive& archive() { return m_archive; }
    const archive_header& header() const { return m_header; }

private:
    in_archive& m_archive;
    archive_header m_header;
};

// Writes the header {"tessarin", 0, 0, "oarchive"} at construction.
class oarchive {
public:
    explicit oarchive(out_archive& ar);
    out_archive& archive() { return m_archive; }
    const archive_header& header() const { return m_header; }
    bool failed() const { return m_archive.failed(); }

private:
    out_archive& m_archive;
    archive_header m_header;
};

// Loaders leave the target as it was when they throw.
void load_u8(in_archive& ar, std::uint8_t& value);
void load_u32(in_archive& ar, std::uint32_t& value);
void load_i32(in_archive& ar, std::int32_t& value);
void load_f32(in_archive& ar, float& value);
void load_string(in_archive& ar, std::string& value);
// Each UTF-16 unit becomes one wchar_t.
void load_wstring(in_archive& ar, std::wstring& value);

// The versioned-object prefix; returns the version. Throws tessarin::version_error
// above limit.
std::uint32_t load_object_prefix(in_archive& ar, std::uint32_t limit);

// Refuses a list of count elements of at least element_bytes each (element_bytes
// > 0) that the rest of the data cannot hold, before the caller sizes anything.
void check_count(const in_archive& ar, std::uint32_t count, std::uint32_t element_bytes);

void save_u8(out_archive& ar, std::uint8_t value);
void save_u32(out_archive& ar, std::uint32_t value);
void save_i32(out_archive& ar, std::int32_t value);
void save_f32(out_archive& ar, float value);
void save_string(out_archive& ar, const std::string& value);
// Each wchar_t is written as one UTF-16 unit; a value above 0xFFFF (not a unit)
// fails the archive instead.
void save_wstring(out_archive& ar, const std::wstring& value);
// Always the plain version: bit 31 clear, no class name.
void save_object_prefix(out_archive& ar, std::uint32_t version);

// The values by direction, so that one transfer function per record both loads it
// (given an in_archive) and saves it (given an out_archive): a record whose reader
// and writer are written apart drifts apart.
inline void transfer(in_archive& ar, std::int32_t& value) { load_i32(ar, value); }
inline void transfer(out_archive& ar, std::int32_t value) { save_i32(ar, value); }
inline void transfer(in_archive& ar, float& value) { load_f32(ar, value); }
inline void transfer(out_archive& ar, float value) { save_f32(ar, value); }
inline void transfer(in_archive& ar, std::wstring& value) { load_wstring(ar, value); }
inline void transfer(out_archive& ar, const std::wstring& value) { save_wstring(ar, value); }
// Loading refuses a version above the given one; saving writes it.
inline void transfer_object_prefix(in_archive& ar, std::uint32_t version) { load_object_prefix(ar, version); }
inline void transfer_object_prefix(out_archive& ar, std::uint32_t version) { save_object_prefix(ar, version); }

}  // namespace tessarin
