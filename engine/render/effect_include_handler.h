#pragma once

// The include callback of effect compiles: include files come through the virtual
// file system. Includes of the main file resolve from its root, includes of an
// include relative to the including file, system includes from the system folder.

#include <map>
#include <memory>
#include <string>

#include "engine/core/read_stream.h"
#include "platform/d3dx/effect.h"

namespace vask {

class effect_include_handler final : public d3dx::include {
public:
    explicit effect_include_handler(std::wstring system_folder);

    // D3DERR_NOTFOUND when nothing opens the file.
    d3dx::hresult open(d3dx::include_type type, const char* file_name, const void* parent_data, const void** data,
                       std::uint32_t* bytes) override;
    // S_OK in every case; unknown data is ignored.
    d3dx::hresult close(const void* data) override;

    std::size_t open_count() const { return m_open.size(); }

private:
    struct open_include {
        std::wstring m_directory;  // ends in a separator, or empty
        const std::uint8_t* m_begin = nullptr;
        const std::uint8_t* m_end = nullptr;
        read_stream_ptr m_stream;
    };

    std::wstring m_system_folder;
    std::map<const void*, open_include> m_open;
};

}  // namespace vask
