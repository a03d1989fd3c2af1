/*
 * Builds a ZIP archive wholly in memory and gathers the files that go into it. collect_files reads
 * the files and sorts them by archive name, and make_zip turns that list into bytes. make_zip
 * walks the entries twice: first it appends each local header, name and body while noting their
 * sizes, checksum and offset, then it writes the central directory from those notes and closes
 * with the end record. Entry i and note i must stay in step between the two passes. Failures are
 * reported by throwing std::runtime_error.
 */
#include "tools/data_pack/zip_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <zlib.h>

namespace data_pack {
namespace {

// 1980-01-01 00:00, the first time a ZIP can hold.
constexpr std::uint16_t k_dos_time = 0;
// Day in bits 0 to 4, month in bits 5 to 8, years since 1980 above them: the value 33 is year 0,
// month 1, day 1.
constexpr std::uint16_t k_dos_date = (1 << 5) | 1;
constexpr std::uint16_t k_stored = 0;
constexpr std::uint16_t k_deflated = 8;
constexpr std::uint16_t k_version = 20;

// Appends the low 16 bits, low byte first as ZIP wants, whatever the byte order of the machine.
// Through put32, 0x04034b50 becomes the bytes 50 4B 03 04.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Raw deflate (no zlib header), as ZIP keeps it.
std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& in)
{
    z_stream z{};
    // The negative window size asks zlib for raw deflate with a 32 KiB window.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can take all
    // the input and never needs a second buffer.
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked only after deflateEnd, so that zlib's state is freed before the throw.
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

// What the first pass of make_zip learns about an entry and the central directory has to repeat.
// m_offset is where the entry's local header starts in the archive.
struct written {
    std::uint16_t m_method;
    std::uint32_t m_crc;
    std::uint32_t m_compressed;
    std::uint32_t m_size;
    std::uint32_t m_offset;
};

// The fields that the local header and the central directory share.
void put_common(std::vector<std::uint8_t>& out, const written& w, const std::string& name)
{
    put16(out, k_version);
    put16(out, 0);  // flags
    put16(out, w.m_method);
    put16(out, k_dos_time);
    put16(out, k_dos_date);
    put32(out, w.m_crc);
    put32(out, w.m_compressed);
    put32(out, w.m_size);
    put16(out, static_cast<std::uint32_t>(name.size()));
    put16(out, 0);  // extra field
}

}  // namespace

std::vector<std::uint8_t> make_zip(const std::vector<zip_entry>& entries)
{
    // The end record keeps the number of entries in 16 bits.
    if (entries.size() > 0xFFFF)
        throw std::runtime_error("too many files for a ZIP without extensions");
    std::vector<std::uint8_t> out;
    std::vector<written> done;
    for (const zip_entry& e : entries) {
        if (e.m_bytes.size() > 0xFFFFFFF0u || out.size() > 0xFFFFFFF0u)
            throw std::runtime_error("file too large for a ZIP without extensions: " + e.m_name);
        const std::vector<std::uint8_t> packed = deflate_raw(e.m_bytes);
        // A tie counts as no gain. An empty file is stored, since even its deflated form takes a
        // few bytes.
        const bool deflated = packed.size() < e.m_bytes.size();
        const std::vector<std::uint8_t>& body = deflated ? packed : e.m_bytes;
        // The checksum and m_size describe the unpacked bytes, m_compressed the body as written.
        // The offset is taken before the header is appended, so it points at the signature.
        const written w{deflated ? k_deflated : k_stored,
                        static_cast<std::uint32_t>(crc32(0, e.m_bytes.data(), static_cast<uInt>(e.m_bytes.size()))),
                        static_cast<std::uint32_t>(body.size()), static_cast<std::uint32_t>(e.m_bytes.size()),
                        static_cast<std::uint32_t>(out.size())};
        put32(out, 0x04034b50);
        put_common(out, w, e.m_name);
        out.insert(out.end(), e.m_name.begin(), e.m_name.end());
        out.insert(out.end(), body.begin(), body.end());
        done.push_back(w);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        put32(out, 0x02014b50);
        put16(out, k_version);  // made by
        put_common(out, done[i], entries[i].m_name);
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, done[i].m_offset);
        out.insert(out.end(), entries[i].m_name.begin(), entries[i].m_name.end());
    }
    // Taken before the end record is appended, which does not belong to the directory's size.
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice: entries on this disk and entries in all, equal in an archive of one
    // part.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory);
    put16(out, 0);
    return out;
}

std::vector<zip_entry> collect_files(const std::filesystem::path& root, const std::vector<std::string>& folders)
{
    namespace fs = std::filesystem;
    std::vector<zip_entry> out;
    for (const std::string& folder : folders) {
        const fs::path base = root / folder;
        for (const fs::directory_entry& f :
             fs::recursive_directory_iterator(base, fs::directory_options::follow_directory_symlink)) {
            if (!f.is_regular_file())
                continue;
            std::ifstream in(f.path(), std::ios::binary);
            zip_entry e;
            // With folder "texture", the file ROOT/texture/a/b.png is named "texture/a/b.png";
            // generic_string gives "/" on Windows as well.
            e.m_name = (fs::path(folder) / fs::relative(f.path(), base)).generic_string();
            e.m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that could not be opened has its fail bit set without the end-of-file bit,
            // and so throws.
            if (!in && !in.eof())
                throw std::runtime_error("cannot read " + f.path().string());
            out.push_back(std::move(e));
        }
    }
    // Directory iteration has no fixed order; sorting makes the archive independent of it.
    std::sort(out.begin(), out.end(), [](const zip_entry& a, const zip_entry& b) { return a.m_name < b.m_name; });
    return out;
}

}  // namespace data_pack
