#pragma once

// A list of resources to load before the first screen ("preload.txt"), handed to the
// caches one entry per frame so that a loading screen keeps updating.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vask {

class resource_manager;

struct resource_list_entry {
    std::int32_t m_id = '-';  // the code of the id letter
    std::wstring m_path;      // the cache name, each byte widened
    std::uint32_t m_number = 0;  // the cache parameter

    friend bool operator==(const resource_list_entry&, const resource_list_entry&) = default;
};

class resource_list {
public:
    // Appends the entries of a list file from the virtual file system. A missing
    // file or a syntax error is logged on "error"; entries read before the error stay.
    void load(const std::wstring& path);
    // Appends the entries of a list text, line ends already folded; false when the
    // text is not a list to its end (the entries before the fault are kept).
    bool parse(std::span<const std::uint8_t> text);

    // Loads entry number index into the cache of its id; an id without a cache
    // throws "Unknown resource-list id". Particle files ('p') belong to the caller.
    void preload_entry(resource_manager& manager, std::size_t index) const;

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const resource_list_entry& operator[](std::size_t index) const { return m_entries[index]; }
    const std::vector<resource_list_entry>& entries() const { return m_entries; }

private:
    std::vector<resource_list_entry> m_entries;
};

}  // namespace vask
