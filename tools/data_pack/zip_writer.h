#pragma once

// A ZIP archive written in one go: every file deflated (or stored when deflating
// does not make it smaller), with a fixed time stamp, so that the same inputs make
// the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace data_pack {

struct zip_entry {
    std::string m_name;  // the path inside the archive, "/" between folders
    std::vector<std::uint8_t> m_bytes;
};

// The archive of the entries, in their order.
std::vector<std::uint8_t> make_zip(const std::vector<zip_entry>& entries);

// Every regular file under root/folder for each folder (links followed), named
// folder/... and sorted by name.
std::vector<zip_entry> collect_files(const std::filesystem::path& root, const std::vector<std::string>& folders);

}  // namespace data_pack
