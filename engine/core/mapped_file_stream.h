#pragma once

// A disk file mapped whole into memory at construction, for open_stream(name, true).

#include "engine/core/read_stream.h"
#include "platform/win32/file_mapping.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vask {

class mapped_file_stream final : public read_stream {
public:
    // Not open when the file is missing, empty (an empty file cannot be mapped) or
    // 4 GiB or larger (the size would not fit).
    explicit mapped_file_stream(std::wstring name);
    ~mapped_file_stream() override;
    mapped_file_stream(const mapped_file_stream&) = delete;
    mapped_file_stream& operator=(const mapped_file_stream&) = delete;

    bool is_open() const override { return m_mapping != win32::k_null_mapping_handle && m_view && m_view->m_base; }
    std::uint32_t size() const override { return m_view ? m_view->m_bytes : 0; }
    std::span<const std::uint8_t> data() override;
    const std::wstring& name() const override { return m_name; }

private:
    // Unmapped when its last owner goes.
    struct view {
        const std::uint8_t* m_base = nullptr;
        std::uint32_t m_bytes = 0;
        ~view();
    };

    std::wstring m_name;
    win32::mapping_handle m_mapping = win32::k_null_mapping_handle;
    std::uint32_t m_file_size = 0;
    std::shared_ptr<view> m_view;
};

}  // namespace vask
